// The two lists kept in memory against what the engine would give: the quick search that matches rows
// in memory against the list query run with the pattern, LIKE's shortcut for plain runs against its
// general matcher and a plain reference, and the ranked sort against a sort written out here. Texts
// and patterns are drawn at random from fixed seeds over letters that put folding, brackets and
// surrogate pairs to the test; a failure names the seed and the case.

#include "BaseDataModule.h"
#include "CatalogueText.h"
#include "Database.h"
#include "Dataset.h"
#include "LikeMatcher.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>

namespace {

// One "character" each: a surrogate pair stays whole, the combining acute stands alone.
const QStringList Alphabet = [] {
    // Each UTF-16 unit of the literal becomes one letter; every character in it, including the
    // wildcard and bracket signs, is a single unit.
    QStringList letters;
    for (const QChar c : QStringLiteral("aAbBqQzZ"
                                        "аАбБяЯеЕёЁжЖ"
                                        "09 %_[]!-^"))
        letters << QString(c);
    // These are appended as whole strings so that letter() never returns half of a surrogate pair;
    // the combining acute is a lone mark with no base letter.
    letters << QStringLiteral("\U00010400") << QStringLiteral("\U00010428") // Deseret Long I, both cases
            << QStringLiteral("\U0001F600") << QStringLiteral("\u0301");
    return letters;
}();

// A seeded mt19937 behind small helpers, so that every drawn case can be reproduced from its seed;
// each helper takes numbers in a fixed order, so adding or reordering a call shifts every later
// case drawn from that seed.
class Random
{
public:
    explicit Random(quint32 seed)
        : m_engine(seed)
    {
    }
    // n must be positive; the result is the draw modulo n, in 0..n-1.
    int below(int n) { return int(m_engine() % quint32(n)); }
    // True when below(100) gives 0..percent-1, e.g. 15 of the 100 values for chance(15).
    bool chance(int percent) { return below(100) < percent; }
    QString letter() { return Alphabet[below(int(Alphabet.size()))]; }
    QString text(int maxLetters)
    {
        QString out;
        // The count runs from 0 to maxLetters inclusive, so an empty text can come out; it counts
        // letters, not units, so text(2) can be up to four units long when both letters are pairs.
        const int n = below(maxLetters + 1);
        for (int i = 0; i < n; ++i)
            out += letter();
        return out;
    }

private:
    std::mt19937 m_engine;
};

// Letters of the text split as the alphabet has them (surrogate pairs kept together).
QStringList lettersOf(const QString& text)
{
    QStringList out;
    for (int i = 0; i < text.size(); ++i) {
        // A high surrogate followed by another unit is taken together with that unit; a high
        // surrogate at the very end, or a lone low surrogate, becomes a one-unit letter.
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << QString(text[i]);
        }
    }
    return out;
}

// Returns a random case variant of one letter. The two Deseret letters are swapped by hand with
// even odds, any other multi-unit letter is returned unchanged, and a single unit becomes upper
// case, lower case or stays as it is, one third each.
QString otherCase(const QString& letter, Random& random)
{
    if (letter == QStringLiteral("\U00010400"))
        return random.chance(50) ? QStringLiteral("\U00010428") : letter;
    if (letter == QStringLiteral("\U00010428"))
        return random.chance(50) ? QStringLiteral("\U00010400") : letter;
    if (letter.size() != 1)
        return letter;
    const int way = random.below(3);
    return way == 0 ? letter.toUpper() : way == 1 ? letter.toLower() : letter;
}

// The text is split with lettersOf so that otherCase always sees whole pairs, never half of one.
QString caseShuffled(const QString& text, Random& random)
{
    QString out;
    for (const QString& letter : lettersOf(text))
        out += otherCase(letter, random);
    return out;
}

// The text with every UTF-16 unit shown, so that a failure message tells ё from е and a pair from
// two letters.
QString described(const QVariant& value)
{
    // An invalid or Null value prints as <Null>, so a Null is told apart from an empty text, which
    // prints as "" [].
    if (!value.isValid() || value.isNull())
        return QStringLiteral("<Null>");
    const QString text = value.toString();
    QStringList units;
    for (const QChar c : text)
        units << QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("\"%1\" [%2]").arg(text, units.join(QLatin1Char(' ')));
}

// Keys in the dataset's current row order; the tests compare these vectors with ==, so row order
// counts, not only the set of keys.
QVector<qint64> viewKeys(const Dataset& list)
{
    QVector<qint64> keys;
    const int key = list.fieldIndex(QStringLiteral("Key"));
    for (int row = 0; row < list.rowCount(); ++row)
        keys << list.value(row, key).toLongLong();
    return keys;
}

// Keys of the rows the list's own query finds with the pattern as its FindText, on the program's
// connection (its LIKE).
QVector<qint64> queryKeys(Database* db, bool disks, const QString& pattern, QString* error)
{
    Dataset query(db, disks ? QStringLiteral("DiskQuery") : QStringLiteral("ConQuery"));
    query.setSql(disks ? BaseDataModule::diskQueryBaseLines() : BaseDataModule::conQueryBaseLines());
    query.setParameter(QStringLiteral("FindText"), pattern);
    if (disks)
        query.setParameter(QStringLiteral("FindNum"), QStringLiteral("%"));
    if (!query.open(error))
        return {};
    return viewKeys(query);
}

// Where two key lists part, with the texts there, for a failure message.
QString firstDifference(const QVector<qint64>& expected, const QVector<qint64>& actual,
                        const QHash<qint64, QVariant>& texts)
{
    // i stops at the first position where the lists differ, or at the end of the shorter one.
    int i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
        ++i;
    // Describes the key at i and its text in that list, or "the end" when that list is shorter.
    const auto at = [&](const QVector<qint64>& keys) {
        return i < keys.size() ? QStringLiteral("key %1 %2").arg(keys[i]).arg(described(texts.value(keys[i])))
                               : QStringLiteral("the end");
    };
    return QStringLiteral("%1 rows expected, %2 shown; at %3 expected %4, shown %5")
        .arg(expected.size())
        .arg(actual.size())
        .arg(i)
        .arg(at(expected), at(actual));
}

// The catalogue's LIKE patterns a test draws: typed texts as the quick search makes them, and raw
// patterns with every kind of token, many cut from stored texts so that they find something.
QString rawPattern(Random& random, const QStringList& stored)
{
    // Bracket lists of every shape: ranges, a reversed range, negation, brackets and wildcards as
    // members, empty lists, surrogate members and ranges. Both sides of each comparison receive
    // the same string, so how each list is read is left to the code under test.
    static const QStringList lists = {
        QStringLiteral("[a-z]"),
        QStringLiteral("[А-Я]"),
        QStringLiteral("[я-а]"),
        QStringLiteral("[!a-я]"),
        QStringLiteral("[0-9]"),
        QStringLiteral("[!0-9]"),
        QStringLiteral("[%_]"),
        QStringLiteral("[]]"),
        QStringLiteral("[]a]"),
        QStringLiteral("[!]]"),
        QStringLiteral("[ёЁ]"),
        QStringLiteral("[е]"),
        QStringLiteral("[^]"),
        QStringLiteral("[-]"),
        QStringLiteral("[a-]"),
        QStringLiteral("[!!]"),
        QStringLiteral("[[]"),
        QStringLiteral("[]"),
        QStringLiteral("[!]"),
        QStringLiteral("[\U00010400]"),
        QStringLiteral("[\U00010400-\U00010428]"),
        QStringLiteral("[!\U0001F600]"),
        QStringLiteral("[\u0301]"),
        QStringLiteral("[Б]"),
        QStringLiteral("[aб\U0001F600]"),
    };
    QString pattern;
    if (random.chance(50) && !stored.isEmpty()) {
        // A piece of a stored text, some letters turned into wildcards or lists, in other cases.
        const QStringList letters = lettersOf(stored[random.below(int(stored.size()))]);
        // from is a letter index, not a unit index; count is 1 to 6 letters, and the loop stops
        // early at the end of the text.
        const int from = letters.isEmpty() ? 0 : random.below(int(letters.size()));
        const int count = random.below(6) + 1;
        if (random.chance(60))
            pattern += QLatin1Char('%');
        for (int i = from; i < from + count && i < letters.size(); ++i) {
            // Out of ten draws, one gives '_', one gives '%', one gives a two-member list of the
            // letter and 'b', and seven give the letter itself in a random case.
            const int way = random.below(10);
            if (way == 0)
                pattern += QLatin1Char('_');
            else if (way == 1)
                pattern += QLatin1Char('%');
            else if (way == 2)
                pattern += QStringLiteral("[") + otherCase(letters[i], random) + QStringLiteral("b]");
            else
                pattern += otherCase(letters[i], random);
        }
        if (random.chance(60))
            pattern += QLatin1Char('%');
    } else {
        const int tokens = random.below(6) + 1;
        for (int i = 0; i < tokens; ++i) {
            // Odds per token: 1/8 '%', 1/8 '_', 2/8 a list from the table, 4/8 a random letter.
            const int way = random.below(8);
            if (way == 0)
                pattern += QLatin1Char('%');
            else if (way == 1)
                pattern += QLatin1Char('_');
            else if (way <= 3)
                pattern += lists[random.below(int(lists.size()))];
            else
                pattern += random.letter();
        }
        if (random.chance(15))
            pattern += QStringLiteral("[a"); // never closed: the bracket stands for itself
    }
    // An empty pattern means "no quick search" to the dataset, unlike "LIKE ''": not drawn here.
    return pattern.isEmpty() ? QStringLiteral("_") : pattern;
}

// Draws a text as a user would type it: 70% of the time a run of 1 to 5 letters taken from a
// stored text with its case shuffled. The text is escaped in Like mode and wrapped in '%', so the
// pattern is a plain "contains" search.
QString typedPattern(Random& random, const QStringList& stored)
{
    QString typed;
    if (random.chance(70) && !stored.isEmpty()) {
        const QStringList letters = lettersOf(stored[random.below(int(stored.size()))]);
        if (!letters.isEmpty()) {
            const int from = random.below(int(letters.size()));
            typed = caseShuffled(letters.mid(from, random.below(5) + 1).join(QString()), random);
        }
    }
    // The run is empty when no stored text was taken or the chosen text had no letters; the
    // fallback starts with one letter, so typed is never empty.
    if (typed.isEmpty())
        typed = random.letter() + random.text(2);
    return QLatin1Char('%') + CatalogueText::escapeLikePattern(typed, CatalogueText::EscapeMode::Like)
        + QLatin1Char('%');
}

// The sort order written out: Null first, then the folded text, then the text by its UTF-16 units.
char16_t sortFold(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 0x20);
    // Like the ASCII branch, each of the 32 units from U+0410 to U+042F moves 0x20 up, e.g. 0x0410
    // becomes 0x0430.
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 0x20);
    // Both ё letters fold onto е, so words that differ only there tie on the folded key and are
    // ordered by their raw units.
    if (c == u'Ё' || c == u'ё')
        return u'е';
    // Surrogate units are kept as they are, so letters outside the Basic Multilingual Plane get no
    // case folding; the two Deseret letters therefore differ even after folding.
    if (QChar::isSurrogate(c))
        return c;
    return QChar::toCaseFolded(c);
}

// Three-way compare giving -1, 0 or 1. A Null sorts below any text, the empty text included. Texts
// are compared first by their folded units and then, on a tie, by their raw units; e.g. "abc" and
// "ABC" fold alike, then 0x41 < 0x61 puts "ABC" first.
int compareTexts(const QVariant& a, const QVariant& b)
{
    const bool nullA = a.isNull();
    const bool nullB = b.isNull();
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    const QString x = a.toString();
    const QString y = b.toString();
    std::u16string fx;
    std::u16string fy;
    for (const QChar c : x)
        fx.push_back(sortFold(c.unicode()));
    for (const QChar c : y)
        fy.push_back(sortFold(c.unicode()));
    // std::u16string compares char16_t values one by one, so the order is by code unit with no
    // locale involved.
    if (const int c = fx.compare(fy))
        return c < 0 ? -1 : 1;
    const int c = QStringView(x).compare(QStringView(y), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct DiskRow
{
    qint64 key;
    QVariant title;
    QVariant home;
};

} // namespace

class TestInMemoryLists : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void quickSearchEqualsTheQuery();
    void quickSearchThroughTheModule();
    void likeShortcutEqualsTheGeneralMatcher();
    void sortEqualsTheReference();

private:
    // A fixed seed, so the shared catalogue is the same on every run.
    static constexpr quint32 CatalogueSeed = 20261213;
    QTemporaryDir m_dir;
    QString m_file;
    QStringList m_stored; // every stored title and item name, for patterns that find something
    // Key to title as inserted, with Null as an invalid QVariant; keys are 1..40 because rows go
    // in in the order drawn.
    QHash<qint64, QVariant> m_diskTitles;
    QHash<qint64, QVariant> m_contentNames;
};

// Builds the catalogue shared by the first three tests: 40 disks and 2000 items. It also keeps
// every drawn text, so that tests can predict rows and print them in failure messages.
void TestInMemoryLists::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = TestSupport::createCatalogue(m_dir.path());
    Random random(CatalogueSeed);
    QJsonArray disks;
    for (int number = 1; number <= 40; ++number) {
        // 10% of titles are empty and 5% of values are Null; a title stored as Null still goes
        // into m_stored when it is non-empty, so patterns may be cut from texts that no row holds.
        const QString title = random.chance(10) ? QString() : random.text(30);
        const QJsonValue value = random.chance(5) ? QJsonValue() : QJsonValue(title);
        disks.append(QJsonArray { number, value });
        m_diskTitles.insert(number, value.isNull() ? QVariant() : QVariant(title));
        if (!title.isEmpty())
            m_stored << title;
    }
    QJsonArray contents;
    for (int item = 1; item <= 2000; ++item) {
        QString name;
        if (random.chance(30) && !m_stored.isEmpty())
            name = caseShuffled(m_stored[random.below(int(m_stored.size()))], random); // a near repeat
        else if (!random.chance(8))
            name = random.text(30);
        const QJsonValue value = random.chance(5) ? QJsonValue() : QJsonValue(name);
        // LinkKey is drawn from 1..40, the same numbers the disks were given.
        contents.append(QJsonArray { random.below(40) + 1, value });
        m_contentNames.insert(item, value.isNull() ? QVariant() : QVariant(name));
        if (!name.isEmpty())
            m_stored << name;
    }
    // One statement each, rows in array order, so that keys are 1… in the order drawn.
    TestSupport::execSql(m_file,
                         QStringLiteral("INSERT INTO Диски (Number, Title, Home, DiskType) SELECT "
                                        "json_extract(value, '$[0]'), json_extract(value, '$[1]'), 1, 2 "
                                        "FROM json_each(?) ORDER BY key"),
                         { QString::fromUtf8(QJsonDocument(disks).toJson(QJsonDocument::Compact)) });
    TestSupport::execSql(m_file,
                         QStringLiteral("INSERT INTO Содержимое (LinkKey, Content) SELECT "
                                        "json_extract(value, '$[0]'), json_extract(value, '$[1]') "
                                        "FROM json_each(?) ORDER BY key"),
                         { QString::fromUtf8(QJsonDocument(contents).toJson(QJsonDocument::Compact)) });
    // The fixture is what was drawn, Nulls, empty texts and pairs included.
    for (const qint64 key : { qint64(1), qint64(777), qint64(2000) }) {
        const QVariant stored
            = TestSupport::querySql(m_file, QStringLiteral("SELECT Content FROM Содержимое WHERE Key = ?"), { key });
        // Both nullness and text are compared, since toString of a Null is empty and would hide a
        // Null stored as ''.
        QVERIFY2(stored.isNull() == m_contentNames[key].isNull() && stored.toString() == m_contentNames[key].toString(),
                 qPrintable(described(stored) + QStringLiteral(" vs ") + described(m_contentNames[key])));
    }
}

// For each list, opens every row with "%" and then, for 400 drawn patterns, filters that open
// dataset in memory. Each result must equal, key for key and in the same order, the rows a fresh
// query finds with the pattern as FindText.
void TestInMemoryLists::quickSearchEqualsTheQuery()
{
    Database db;
    QVERIFY(db.open(m_file, Database::OpenMode::ExistingOnly));
    for (const bool disks : { true, false }) {
        const QString field = disks ? QStringLiteral("Title") : QStringLiteral("Content");
        const QHash<qint64, QVariant>& texts = disks ? m_diskTitles : m_contentNames;
        Dataset whole(&db, disks ? QStringLiteral("DiskQuery") : QStringLiteral("ConQuery"));
        whole.setSql(disks ? BaseDataModule::diskQueryBaseLines() : BaseDataModule::conQueryBaseLines());
        whole.setParameter(QStringLiteral("FindText"), QStringLiteral("%"));
        if (disks)
            whole.setParameter(QStringLiteral("FindNum"), QStringLiteral("%"));
        QVERIFY(whole.open());
        // The whole list is every row with a text, a Null never matching "%".
        QVector<qint64> withText;
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (!it.value().isNull())
                withText << it.key();
        }
        QVector<qint64> wholeKeys = viewKeys(whole);
        // Both are sorted here because this check is about which rows are present, not their
        // order.
        std::sort(withText.begin(), withText.end());
        std::sort(wholeKeys.begin(), wholeKeys.end());
        QCOMPARE(wholeKeys, withText);
        // A separate seed per list, printed in each failure so that the case can be replayed.
        const quint32 seed = disks ? 11 : 12;
        Random random(seed);
        bool someFound = false;
        bool someMissed = false;
        for (int n = 0; n < 400; ++n) {
            const QString pattern = random.chance(50) ? typedPattern(random, m_stored) : rawPattern(random, m_stored);
            QString error;
            const QVector<qint64> expected = queryKeys(&db, disks, pattern, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            whole.setTextMatch(field, pattern);
            const QVector<qint64> actual = viewKeys(whole);
            // The comparison uses ==, so the in-memory filter must also keep the rows in the
            // query's order.
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("seed %1, %2 list, case %3, pattern %4: %5")
                                    .arg(seed)
                                    .arg(field)
                                    .arg(n)
                                    .arg(described(pattern), firstDifference(expected, actual, texts))));
            someFound = someFound || !expected.isEmpty();
            someMissed = someMissed || expected.isEmpty();
        }
        // Patterns that all found nothing (or all found something) would compare little.
        QVERIFY(someFound && someMissed);
    }
}

// Goes through BaseDataModule for both lists: quickSearch must show the query's matches and
// resetSearch must bring back the whole list, with no state change. A list sorted beforehand must
// keep its sort through both calls.
void TestInMemoryLists::quickSearchThroughTheModule()
{
    BaseDataModule module;
    QString error;
    QVERIFY2(module.openDatabase(m_file, &error), qPrintable(error));
    const quint32 seed = 13;
    Random random(seed);
    for (Dataset* list : { module.conQuery(), module.diskQuery() }) {
        const bool disks = list == module.diskQuery();
        const QHash<qint64, QVariant>& texts = disks ? m_diskTitles : m_contentNames;
        // The list must be one that the module holds fully in memory, the case this test covers.
        QVERIFY(module.readsEverything(list));
        const QVector<qint64> whole = viewKeys(*list);
        // Kept in memory means never closed and re-read: closing and opening both change the state.
        QSignalSpy stateChanges(list, &Dataset::stateChanged);
        for (int n = 0; n < 6; ++n) {
            // Even cases use raw patterns and odd cases typed ones, three of each.
            const QString pattern = n % 2 ? typedPattern(random, m_stored) : rawPattern(random, m_stored);
            const QString where = QStringLiteral("seed %1, %2, case %3, pattern %4")
                                      .arg(seed)
                                      .arg(list->name())
                                      .arg(n)
                                      .arg(described(pattern));
            const QVector<qint64> expected = queryKeys(&module.database(), disks, pattern, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // A false return is expected for every pattern here, while the view must still hold
            // exactly the query's matches.
            QVERIFY2(!module.quickSearch(list, pattern, &error), qPrintable(where));
            QVERIFY2(viewKeys(*list) == expected,
                     qPrintable(where + QStringLiteral(": ") + firstDifference(expected, viewKeys(*list), texts)));
            QVERIFY2(module.resetSearch(&error), qPrintable(error));
            QVERIFY2(
                viewKeys(*list) == whole,
                qPrintable(where + QStringLiteral(" after reset: ") + firstDifference(whole, viewKeys(*list), texts)));
        }
        // No stateChanged signal over six searches and resets shows that the list was never closed
        // or reopened.
        QCOMPARE(stateChanges.count(), 0);

        // A sorted list keeps its order through the quick search: the matches in the sorted order.
        const QString field = disks ? QStringLiteral("Title") : QStringLiteral("Content");
        QVERIFY(list->setSort(field + QStringLiteral(" DESC")));
        const QVector<qint64> sorted = viewKeys(*list);
        const QString pattern = typedPattern(random, m_stored);
        const QVector<qint64> matching = queryKeys(&module.database(), disks, pattern, &error);
        QVector<qint64> expected;
        // The expected rows are the sorted view filtered down to the matches, so the search must
        // keep the sort rather than take the query's own order.
        for (const qint64 key : sorted) {
            if (matching.contains(key))
                expected << key;
        }
        QVERIFY(!module.quickSearch(list, pattern, &error));
        QVERIFY2(viewKeys(*list) == expected,
                 qPrintable(
                     QStringLiteral("seed %1, sorted %2, pattern %3: ").arg(seed).arg(list->name(), described(pattern))
                     + firstDifference(expected, viewKeys(*list), texts)));
        QVERIFY(module.resetSearch(&error));
        QCOMPARE(viewKeys(*list), sorted);
        QCOMPARE(stateChanges.count(), 0);
    }
}

// Over 3000 drawn runs, matches() and matchesByTokens() of one LikePattern must agree on eight
// texts each; runs without surrogates must also agree with a reference built from case-folded
// QString comparisons.
void TestInMemoryLists::likeShortcutEqualsTheGeneralMatcher()
{
    const quint32 seed = 14;
    Random random(seed);
    for (int n = 0; n < 3000; ++n) {
        // A run of literal letters, "%", "_" and "[" in brackets as the typed search writes them,
        // some other letters in a one-letter list too ("!" and "]" would not make one).
        const int length = random.below(5) + 1;
        QString run;
        QString written;
        for (int i = 0; i < length; ++i) {
            const QString letter = random.letter();
            run += letter;
            const bool special
                = letter == QStringLiteral("%") || letter == QStringLiteral("_") || letter == QStringLiteral("[");
            const bool listable = letter != QStringLiteral("!") && letter != QStringLiteral("]");
            // '%', '_' and '[' must be bracketed to stand for themselves; any other letter that
            // can stand in a one-letter list is bracketed 15% of the time.
            if (special || (listable && random.chance(15)))
                written += QLatin1Char('[') + letter + QLatin1Char(']');
            else
                written += letter;
        }
        const bool leading = random.chance(60);
        const bool trailing = random.chance(60);
        const QString pattern
            = (leading ? QStringLiteral("%") : QString()) + written + (trailing ? QStringLiteral("%") : QString());
        const LikePattern like(pattern);
        // Runs that contain surrogate units are checked only against the general matcher, not
        // against the folding reference below.
        const bool surrogates = std::any_of(run.begin(), run.end(), [](QChar c) { return c.isSurrogate(); });
        for (int t = 0; t < 8; ++t) {
            QString text;
            // One in four texts is unrelated random text of up to 12 letters, one is the run alone
            // in a random case, and two put up to four random letters on each side of it.
            const int way = random.below(4);
            if (way == 0)
                text = random.text(12);
            else if (way == 1)
                text = caseShuffled(run, random);
            else
                text = random.text(4) + caseShuffled(run, random) + random.text(4);
            const bool shortcut = like.matches(text);
            const bool general = like.matchesByTokens(text);
            const QString where = QStringLiteral("seed %1, case %2, pattern %3, text %4")
                                      .arg(seed)
                                      .arg(n)
                                      .arg(described(pattern), described(text));
            QVERIFY2(shortcut == general,
                     qPrintable(where + QStringLiteral(": shortcut %1, general %2").arg(shortcut).arg(general)));
            if (surrogates)
                continue;
            const QString foldedText = text.toCaseFolded();
            const QString foldedRun = run.toCaseFolded();
            // The leading and trailing '%' choose contains, endsWith, startsWith or equality on
            // the folded strings; e.g. "%ab" against "xAB" folds to "xab", which ends with "ab",
            // so the result is true.
            const bool reference = leading && trailing ? foldedText.contains(foldedRun)
                : leading                              ? foldedText.endsWith(foldedRun)
                : trailing                             ? foldedText.startsWith(foldedRun)
                                                       : foldedText == foldedRun;
            QVERIFY2(shortcut == reference,
                     qPrintable(where + QStringLiteral(": matches %1, reference %2").arg(shortcut).arg(reference)));
        }
    }
}

// On a fresh catalogue of 3000 disks, compares setSort for four orders with a stable sort that
// uses compareTexts and a Home rank. It does this once as stored and once after an edit and an
// appended row.
void TestInMemoryLists::sortEqualsTheReference()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = TestSupport::createCatalogue(dir.path());
    const quint32 seed = 15;
    Random random(seed);
    // Texts that tie for long: shared prefixes around the twelve characters the ranker packs at a
    // time, prefixes of one another, letter case and ё/е variants, exact repeats.
    const QString base = QStringLiteral("абвгдеёжзийAbCdEfGhIjKlMnOpQrStUv");
    QStringList pool;
    // Prefix lengths straddle 12 and 24, the block size named above; each length yields twelve
    // texts, plus a prefix of each.
    for (const int shared : { 0, 1, 11, 12, 13, 23, 24, 25 }) {
        for (int k = 0; k < 12; ++k) {
            QString text = base.left(shared);
            if (random.chance(50))
                text = caseShuffled(text, random);
            if (random.chance(20))
                text.replace(QStringLiteral("ё"), QStringLiteral("е"));
            // 30% of texts get nothing appended and stay equal to the shared prefix.
            text += random.text(random.chance(30) ? 0 : 8);
            pool << text;
            const QStringList letters = lettersOf(text);
            // below(size + 1) gives a prefix of 0 up to all of the letters, so empty texts and
            // exact repeats also enter the pool.
            pool << letters.mid(0, random.below(int(letters.size()) + 1)).join(QString()); // a prefix
        }
    }
    for (const QString& word :
         { QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("Abc"), QStringLiteral("ёлка"),
           QStringLiteral("елка"), QStringLiteral("Ёлка"), QStringLiteral("ЕЛКА"), QString(),
           QStringLiteral("\U00010400x"), QStringLiteral("\U00010428x"), QStringLiteral("\U0001F600"),
           QStringLiteral("\uFFFF") })
        pool << word;
    QJsonArray rows;
    for (int number = 1; number <= 3000; ++number) {
        // 70% of titles come from the pool, so repeated titles and ties are frequent.
        const QString title = random.chance(70) ? pool[random.below(int(pool.size()))] : random.text(20);
        const QJsonValue value = random.chance(4) ? QJsonValue() : QJsonValue(title);
        const int way = random.below(3); // Home is never Null; -1 is a yes as well
        const QJsonValue home(way == 0 ? 0 : way == 1 ? 1 : -1);
        rows.append(QJsonArray { number, value, home });
    }
    TestSupport::execSql(file,
                         QStringLiteral("INSERT INTO Диски (Number, Title, Home, DiskType) SELECT "
                                        "json_extract(value, '$[0]'), json_extract(value, '$[1]'), "
                                        "json_extract(value, '$[2]'), 2 FROM json_each(?) ORDER BY key"),
                         { QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) });

    Database db;
    QVERIFY(db.open(file, Database::OpenMode::ExistingOnly));
    // Reads every disk row in key order straight from the table; this order is the input to the
    // stable sort.
    const auto storedRows = [&db] {
        std::vector<DiskRow> out;
        Statement st(db, QStringLiteral("SELECT Key, Title, Home FROM Диски ORDER BY Key"));
        while (st.step())
            out.push_back({ st.int64(0), st.value(1), st.value(2) });
        return out;
    };
    Dataset disks(&db, QStringLiteral("DiskTable"));
    disks.setTable(QStringLiteral("Диски"));
    QVERIFY(disks.open());

    // Any non-zero Home ranks 1, so 1 and -1 tie on Home and the title decides between them.
    const auto homeRank = [](const QVariant& home) { return home.toLongLong() != 0 ? 1 : 0; };
    const auto check = [&](const QString& stage) {
        const std::vector<DiskRow> stored = storedRows();
        QHash<qint64, QVariant> titles;
        for (const DiskRow& row : stored)
            titles.insert(row.key, row.title);
        for (const QString& order : { QStringLiteral("Title"), QStringLiteral("Title DESC"),
                                      QStringLiteral("Home, Title DESC"), QStringLiteral("Home DESC, Title") }) {
            std::vector<DiskRow> reference = stored;
            const bool homeFirst = order.startsWith(QStringLiteral("Home"));
            const bool homeDescending = order.startsWith(QStringLiteral("Home DESC"));
            const bool titleDescending = order.endsWith(QStringLiteral("Title DESC"));
            // A stable sort from key order leaves rows that tie on every compared field in
            // ascending key order, even under DESC, and the dataset must order such ties the same
            // way.
            std::stable_sort(reference.begin(), reference.end(), [&](const DiskRow& a, const DiskRow& b) {
                if (homeFirst && homeRank(a.home) != homeRank(b.home))
                    return homeDescending ? homeRank(a.home) > homeRank(b.home) : homeRank(a.home) < homeRank(b.home);
                const int c = compareTexts(a.title, b.title);
                // Only the title comparison is reversed for DESC, so Null titles move to the end.
                return titleDescending ? c > 0 : c < 0;
            });
            QVector<qint64> expected;
            for (const DiskRow& row : reference)
                expected << row.key;
            QVERIFY(disks.setSort(order));
            const QVector<qint64> actual = viewKeys(disks);
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("seed %1, %2, order \"%3\": ").arg(seed).arg(stage, order)
                                + firstDifference(expected, actual, titles)));
        }
    };
    check(QStringLiteral("as stored"));
    // Stops after a failed first stage, so the edit below only runs on a list already shown to
    // sort correctly.
    if (QTest::currentTestFailed())
        return;

    // An edit and a new row change the texts the ranks were made from.
    QVERIFY(disks.setSort(QStringLiteral("Title")));
    // The first row in ascending Title order; the edit below moves it elsewhere in that order.
    const qint64 edited = viewKeys(disks).first();
    QVERIFY(disks.locate(QStringLiteral("Key"), edited));
    QVERIFY(disks.edit());
    // The upper-cased base folds the same as base, so the edited row lands among the shared-prefix
    // texts.
    QVERIFY(disks.setValue(QStringLiteral("Title"), base.toUpper()));
    QVERIFY(disks.post());
    QVERIFY(disks.append());
    QVERIFY(disks.setValue(QStringLiteral("Number"), 9999));
    // A title copied from the pool, so the new row ties with rows already stored.
    QVERIFY(disks.setValue(QStringLiteral("Title"), pool[13]));
    QVERIFY(disks.setValue(QStringLiteral("Home"), true));
    QVERIFY(disks.post());
    // check() builds its expected rows from the table, so the edit must have reached the file.
    QCOMPARE(
        TestSupport::querySql(file, QStringLiteral("SELECT Title FROM Диски WHERE Key = ?"), { edited }).toString(),
        base.toUpper());
    check(QStringLiteral("after an edit and a new row"));
}

// QTEST_GUILESS_MAIN starts the tests under a QCoreApplication; none of these tests opens a
// window.
QTEST_GUILESS_MAIN(TestInMemoryLists)
#include "TestInMemoryLists.moc"

#include "LikeMatcher.h"

#include <QChar>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

char32_t foldChar(char32_t c)
{
    // Latin and Russian letters fold inline; the rest asks Unicode.
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c;
    return QChar::toCaseFolded(c);
}

// Decodes UTF-16 one code point at a time so that letters outside the BMP fold too.
struct Utf16Reader
{
    const char16_t* p;
    const char16_t* end;
    bool atEnd() const { return p >= end; }
    char32_t next()
    {
        char16_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            return QChar::surrogateToUcs4(c, *p++);
        return c;
    }
};

// foldChar for every UTF-16 unit, surrogates left as they are: the shortcut shapes compare texts unit
// by unit, one table load each.
const char16_t* unitFoldTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = QChar::isSurrogate(c) ? char16_t(c) : char16_t(foldChar(c));
        return t;
    }();
    return table.data();
}

std::vector<char32_t> foldedCodePoints(QStringView text)
{
    std::vector<char32_t> out;
    out.reserve(size_t(text.size()));
    Utf16Reader reader { text.utf16(), text.utf16() + text.size() };
    while (!reader.atEnd())
        out.push_back(foldChar(reader.next()));
    return out;
}

} // namespace

LikePattern::LikePattern(QStringView pattern)
{
    const std::vector<char32_t> cps = foldedCodePoints(pattern);
    size_t i = 0;
    while (i < cps.size()) {
        char32_t c = cps[i];
        Token token;
        if (c == U'%') {
            // Runs of "%" are one wildcard; keeps matching linear in the number of stars.
            if (!m_tokens.empty() && m_tokens.back().kind == Kind::Any) {
                ++i;
                continue;
            }
            token.kind = Kind::Any;
            ++i;
        } else if (c == U'_') {
            token.kind = Kind::One;
            ++i;
        } else if (c == U'[') {
            // Find the closing bracket; the first character of the list may itself be "]".
            size_t j = i + 1;
            bool negated = false;
            if (j < cps.size() && cps[j] == U'!') {
                negated = true;
                ++j;
            }
            size_t close = j;
            if (close < cps.size() && cps[close] == U']')
                ++close;
            while (close < cps.size() && cps[close] != U']')
                ++close;
            if (close >= cps.size() || close == j) {
                // Unclosed or empty "[": the bracket stands for itself.
                token.kind = Kind::Literal;
                token.ch = c;
                ++i;
            } else {
                token.kind = Kind::Set;
                token.negated = negated;
                for (size_t k = j; k < close; ++k) {
                    char32_t lo = cps[k];
                    char32_t hi = lo;
                    if (k + 2 < close && cps[k + 1] == U'-') {
                        hi = cps[k + 2];
                        k += 2;
                        if (hi < lo)
                            std::swap(lo, hi);
                    }
                    token.ranges.emplace_back(lo, hi);
                }
                i = close + 1;
            }
        } else {
            token.kind = Kind::Literal;
            token.ch = c;
            ++i;
        }
        m_tokens.push_back(std::move(token));
    }
    detectShape();
}

void LikePattern::detectShape()
{
    // A run of literals, each a BMP character outside the surrogates (a one-character list such as
    // "[%]" is a literal too), with "%" at neither, one or both ends. A BMP character folds to a BMP
    // character, and a surrogate unit of the text never equals a unit of the run, so comparing
    // folded units finds exactly the matches of the code-point matcher.
    size_t begin = 0;
    size_t end = m_tokens.size();
    const bool leadingAny = begin < end && m_tokens[begin].kind == Kind::Any;
    if (leadingAny)
        ++begin;
    const bool trailingAny = end > begin && m_tokens[end - 1].kind == Kind::Any;
    if (trailingAny)
        --end;
    if (leadingAny && m_tokens.size() == 1) {
        m_shape = Shape::Everything;
        return;
    }
    if (begin >= end)
        return;
    std::u16string run;
    for (size_t i = begin; i < end; ++i) {
        const Token& t = m_tokens[i];
        char32_t c = 0;
        if (t.kind == Kind::Literal)
            c = t.ch;
        else if (t.kind == Kind::Set && !t.negated && t.ranges.size() == 1 && t.ranges[0].first == t.ranges[0].second)
            c = t.ranges[0].first;
        else
            return;
        if (c >= 0x10000 || QChar::isSurrogate(c) || unitFoldTable()[c] != c)
            return;
        run.push_back(char16_t(c));
    }
    m_run = std::move(run);
    // Every unit that folds to the run's first character, for the search of a run's start.
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (unitFoldTable()[u] == m_run[0])
            m_firstUnits.push_back(char16_t(u));
    }
    m_shape
        = leadingAny ? (trailingAny ? Shape::Contains : Shape::Suffix) : (trailingAny ? Shape::Prefix : Shape::Equal);
}

bool LikePattern::tokenMatches(const Token& token, char32_t folded) const
{
    switch (token.kind) {
    case Kind::Literal:
        return token.ch == folded;
    case Kind::One:
        return true;
    case Kind::Set: {
        bool in = false;
        for (const auto& range : token.ranges) {
            if (folded >= range.first && folded <= range.second) {
                in = true;
                break;
            }
        }
        return in != token.negated;
    }
    case Kind::Any:
        break;
    }
    return false;
}

bool LikePattern::matches(QStringView text) const
{
    if (m_shape == Shape::General)
        return matchesByTokens(text);
    if (m_shape == Shape::Everything)
        return true;
    const char16_t* fold = unitFoldTable();
    const char16_t* t = text.utf16();
    const size_t n = size_t(text.size());
    const char16_t* run = m_run.data();
    const size_t m = m_run.size();
    if (n < m)
        return false;
    const auto runAt = [&](size_t at) {
        for (size_t j = 0; j < m; ++j) {
            if (fold[t[at + j]] != run[j])
                return false;
        }
        return true;
    };
    switch (m_shape) {
    case Shape::Equal:
        return n == m && runAt(0);
    case Shape::Prefix:
        return runAt(0);
    case Shape::Suffix:
        return runAt(n - m);
    case Shape::Contains: {
        const size_t last = n - m; // the last place the run can start
        size_t i = 0;
#if defined(__SSE2__)
        if (m_firstUnits.size() <= 4) {
            // Eight units at a time are compared with every unit that folds to the run's first.
            __m128i wanted[4];
            for (size_t k = 0; k < 4; ++k)
                wanted[k] = _mm_set1_epi16(short(m_firstUnits[std::min(k, m_firstUnits.size() - 1)]));
            for (; i + 8 <= n && i <= last; i += 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
                const __m128i hits
                    = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, wanted[0]), _mm_cmpeq_epi16(units, wanted[1])),
                                   _mm_or_si128(_mm_cmpeq_epi16(units, wanted[2]), _mm_cmpeq_epi16(units, wanted[3])));
                // A unit is two bytes of the mask: its low byte's bit stands for it.
                for (unsigned mask = unsigned(_mm_movemask_epi8(hits)) & 0x5555u; mask; mask &= mask - 1) {
                    const size_t at = i + size_t(__builtin_ctz(mask)) / 2;
                    if (at <= last && runAt(at))
                        return true;
                }
            }
        }
#endif
        const char16_t first = run[0];
        for (; i <= last; ++i) {
            if (fold[t[i]] == first && runAt(i))
                return true;
        }
        return false;
    }
    case Shape::General:
    case Shape::Everything:
        break;
    }
    return false;
}

bool LikePattern::matchesByTokens(QStringView textView) const
{
    // Classic greedy matching with one backtrack point per "%": O(n*m) worst case, no recursion.
    // Names are short: the folded text lives on the stack.
    QVarLengthArray<char32_t, 256> text;
    text.reserve(textView.size());
    Utf16Reader reader { textView.utf16(), textView.utf16() + textView.size() };
    while (!reader.atEnd())
        text.append(foldChar(reader.next()));
    size_t t = 0;
    size_t p = 0;
    size_t starP = SIZE_MAX;
    size_t starT = 0;
    const size_t n = text.size();
    const size_t m = m_tokens.size();
    while (t < n) {
        if (p < m && m_tokens[p].kind == Kind::Any) {
            starP = p++;
            starT = t;
        } else if (p < m && tokenMatches(m_tokens[p], text[t])) {
            ++p;
            ++t;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < m && m_tokens[p].kind == Kind::Any)
        ++p;
    return p == m;
}

bool likeMatches(QStringView pattern, QStringView text)
{
    return LikePattern(pattern).matches(text);
}

namespace {

QStringView valueText16(sqlite3_value* value)
{
    const void* data = sqlite3_value_text16(value);
    if (!data)
        return QStringView();
    return QStringView(static_cast<const char16_t*>(data), sqlite3_value_bytes16(value) / 2);
}

void deletePattern(void* p)
{
    delete static_cast<LikePattern*>(p);
}

// like(pattern, text[, escape]) implements "text LIKE pattern".
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* patternValue = argv[0];
    sqlite3_value* textValue = argv[1];
    const int patternType = sqlite3_value_type(patternValue);
    const int textType = sqlite3_value_type(textValue);
    if (patternType == SQLITE_NULL || textType == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        // An ESCAPE clause is never written by the program; refuse rather than guess.
        sqlite3_result_error(ctx, "ESCAPE is not supported; use brackets", -1);
        return;
    }
    if (patternType == SQLITE_INTEGER || patternType == SQLITE_FLOAT) {
        // "Home LIKE True": a yes/no comparison by truth.
        if (textType == SQLITE_INTEGER || textType == SQLITE_FLOAT) {
            const bool a = sqlite3_value_double(patternValue) != 0.0;
            const bool b = sqlite3_value_double(textValue) != 0.0;
            sqlite3_result_int(ctx, a == b ? 1 : 0);
            return;
        }
    }
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = new LikePattern(valueText16(patternValue));
        sqlite3_set_auxdata(ctx, 0, pattern, deletePattern);
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            LikePattern local(valueText16(patternValue));
            sqlite3_result_int(ctx, local.matches(valueText16(textValue)) ? 1 : 0);
            return;
        }
    }
    // The lists read everything with "%": the text is not even converted then.
    sqlite3_result_int(ctx, pattern->matchesEverything() || pattern->matches(valueText16(textValue)) ? 1 : 0);
}

} // namespace

bool registerLikeFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

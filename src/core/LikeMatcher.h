#pragma once
// The LIKE the catalogue's statements are written for: "%" any run, "_" one character, a bracketed
// list ("[%]", "[a-я]", "[!0-9]") one character from (or not from) the list, letter case ignored for
// every Unicode letter. SQLite's own LIKE folds ASCII only and has no brackets, so the connection's
// like() is replaced by this one.

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

struct sqlite3;

class LikePattern
{
public:
    explicit LikePattern(QStringView pattern);
    bool matches(QStringView text) const;
    /// "%": every text matches, so a caller need not even read it.
    bool matchesEverything() const { return m_shape == Shape::Everything; }
    /// The general matcher, which matches() bypasses for the common shapes; kept callable so that
    /// the shortcut can be checked against it.
    bool matchesByTokens(QStringView text) const;

private:
    // The shapes a typed search takes ("%word%", "word%", "%word", "word") reduce to one folded
    // run of characters compared unit by unit.
    enum class Shape { General, Everything, Contains, Prefix, Suffix, Equal };
    void detectShape();
    enum class Kind { Literal, One, Any, Set };
    struct Token
    {
        Kind kind;
        char32_t ch = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges; // folded, inclusive
    };
    bool tokenMatches(const Token& token, char32_t folded) const;
    std::vector<Token> m_tokens;
    Shape m_shape = Shape::General;
    std::u16string m_run;
    std::u16string m_firstUnits; // the units that fold to m_run's first
};

/// Case-insensitive LIKE of text against pattern; a convenience over LikePattern.
bool likeMatches(QStringView pattern, QStringView text);

/// Replaces like() with two and three arguments on the connection. A pattern given as a number
/// (the literals True and False) compares yes/no columns by truth, so "Home LIKE True" matches
/// every non-zero Home, -1 included. A Null on either side never matches.
bool registerLikeFunctions(sqlite3* db);

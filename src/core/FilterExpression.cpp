#include "FilterExpression.h"

namespace {

class Parser
{
public:
    explicit Parser(const QString& text)
        : m_text(text)
    {
    }

    std::unique_ptr<FilterExpression::Node> parseOr()
    {
        auto left = parseAnd();
        while (left && acceptWord(QStringLiteral("OR"))) {
            auto right = parseAnd();
            if (!right)
                return nullptr;
            auto node = std::make_unique<FilterExpression::Node>();
            node->kind = FilterExpression::Node::Kind::Or;
            node->left = std::move(left);
            node->right = std::move(right);
            left = std::move(node);
        }
        return left;
    }

    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }

    QString error;

private:
    std::unique_ptr<FilterExpression::Node> parseAnd()
    {
        auto left = parsePrimary();
        while (left && acceptWord(QStringLiteral("AND"))) {
            auto right = parsePrimary();
            if (!right)
                return nullptr;
            auto node = std::make_unique<FilterExpression::Node>();
            node->kind = FilterExpression::Node::Kind::And;
            node->left = std::move(left);
            node->right = std::move(right);
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<FilterExpression::Node> parsePrimary()
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('(')) {
            ++m_pos;
            auto inner = parseOr();
            skipSpace();
            if (!inner || m_pos >= m_text.size() || m_text[m_pos] != QLatin1Char(')')) {
                fail(QStringLiteral("')' expected"));
                return nullptr;
            }
            ++m_pos;
            return inner;
        }
        auto node = std::make_unique<FilterExpression::Node>();
        node->term.field = parseIdentifier();
        if (node->term.field.isEmpty()) {
            fail(QStringLiteral("field name expected"));
            return nullptr;
        }
        skipSpace();
        if (!parseOp(&node->term.op)) {
            fail(QStringLiteral("comparison expected"));
            return nullptr;
        }
        skipSpace();
        if (!parseLiteral(&node->term.literal)) {
            fail(QStringLiteral("value expected"));
            return nullptr;
        }
        return node;
    }

    QString parseIdentifier()
    {
        skipSpace();
        int start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('[')) {
            int close = m_text.indexOf(QLatin1Char(']'), m_pos + 1);
            if (close < 0)
                return QString();
            m_pos = close + 1;
            return m_text.mid(start + 1, close - start - 1);
        }
        while (m_pos < m_text.size()
               && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')
                   || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    bool parseOp(FilterExpression::Op* op)
    {
        static const struct
        {
            const char* text;
            FilterExpression::Op op;
        } ops[] = { { "<>", FilterExpression::Op::Ne }, { "<=", FilterExpression::Op::Le },
                    { ">=", FilterExpression::Op::Ge }, { "=", FilterExpression::Op::Eq },
                    { "<", FilterExpression::Op::Lt },  { ">", FilterExpression::Op::Gt } };
        for (const auto& candidate : ops) {
            QLatin1String text(candidate.text);
            if (QStringView(m_text).mid(m_pos).startsWith(text)) {
                m_pos += int(text.size());
                *op = candidate.op;
                return true;
            }
        }
        return false;
    }

    bool parseLiteral(QVariant* value)
    {
        if (m_pos >= m_text.size())
            return false;
        QChar quote = m_text[m_pos];
        if (quote == QLatin1Char('\'') || quote == QLatin1Char('"')) {
            QString out;
            ++m_pos;
            while (m_pos < m_text.size()) {
                if (m_text[m_pos] == quote) {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == quote) {
                        out += quote;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    *value = out;
                    return true;
                }
                out += m_text[m_pos++];
            }
            return false;
        }
        int start = m_pos;
        if (m_text[m_pos] == QLatin1Char('-') || m_text[m_pos] == QLatin1Char('+'))
            ++m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        const QString number = m_text.mid(start, m_pos - start);
        bool ok = false;
        qlonglong integer = number.toLongLong(&ok);
        if (ok) {
            *value = integer;
            return true;
        }
        double real = number.toDouble(&ok);
        if (ok) {
            *value = real;
            return true;
        }
        // Bare True/False as in "Home=True".
        m_pos = start;
        QString word = parseIdentifier();
        if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            *value = word;
            return true;
        }
        return false;
    }

    bool acceptWord(const QString& word)
    {
        skipSpace();
        if (QStringView(m_text).mid(m_pos).startsWith(word, Qt::CaseInsensitive)) {
            int end = m_pos + int(word.size());
            if (end >= m_text.size() || !m_text[end].isLetterOrNumber()) {
                m_pos = end;
                return true;
            }
        }
        return false;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    void fail(const QString& message)
    {
        if (error.isEmpty())
            error = QStringLiteral("%1 at position %2").arg(message).arg(m_pos + 1);
    }

    const QString& m_text;
    int m_pos = 0;
};

void collect(const FilterExpression::Node* node, std::vector<const FilterExpression::Term*>* out)
{
    if (!node)
        return;
    if (node->kind == FilterExpression::Node::Kind::Term) {
        out->push_back(&node->term);
        return;
    }
    collect(node->left.get(), out);
    collect(node->right.get(), out);
}

} // namespace

std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text, QString* error)
{
    auto expression = std::unique_ptr<FilterExpression>(new FilterExpression);
    if (text.trimmed().isEmpty())
        return expression;
    Parser parser(text);
    auto root = parser.parseOr();
    if (root && !parser.atEnd())
        parser.error = QStringLiteral("unexpected text after the expression");
    if (!root || !parser.error.isEmpty()) {
        if (error)
            *error = parser.error.isEmpty() ? QStringLiteral("bad filter") : parser.error;
        return nullptr;
    }
    expression->m_root = std::move(root);
    return expression;
}

std::vector<const FilterExpression::Term*> FilterExpression::terms() const
{
    std::vector<const Term*> out;
    collect(m_root.get(), &out);
    return out;
}

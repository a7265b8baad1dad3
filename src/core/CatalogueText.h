#pragma once
// Text helpers shared by the windows: escaping user text for LIKE patterns and for quoted request
// values, the film-category condition, and the explanation of an age rating.

#include <QString>

class Dataset;

namespace CatalogueText {

enum class EscapeMode {
    Like, ///< "%", "[", "^", "_" are bracketed so that user text matches itself
    Quote, ///< a backslash before a double quote and before a backslash
};

QString escapeLikePattern(const QString& text, EscapeMode mode);

enum class ConditionForm {
    Sql, ///< "Cat1 LIKE True OR Cat4 LIKE True"
    Filter, ///< "Cat1='true' OR Cat4='true'"
};

/// The condition that a disk belongs to a film category, from the categories in table order; with
/// no film category "Key=100000", which matches no disk in practice.
QString movieCategoryCondition(const Dataset* categories, ConditionForm form);

/// The explanation of an MPAA age rating code (exact, case-sensitive); the full legend otherwise.
QString mpaaHint(const QString& code);

} // namespace CatalogueText

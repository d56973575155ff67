// The rules of velmora-cli check as a user chooses them: each rule's name, severity, one-line summary and
// longer explanation, and the choice of rules that --select and --ignore (or a configuration file) make.
#ifndef VELMORA_CLI_CHECK_RULES_H
#define VELMORA_CLI_CHECK_RULES_H

#include "files/set_check.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::cli {

struct CheckRule {
    QString name;
    Severity severity;
    QString summary;     // one line: what the rule finds
    QString explanation; // what it finds, why it matters, how to fix it, with a small example
};

// Every rule, in the order the report lists a place's problems.
const std::vector<CheckRule>& check_rules();

// The rule named `name`, or null.
const CheckRule* find_rule(const QString& name);

// The rules a run reports: all of them, narrowed to `select` when it is not empty, less `ignore`. Each
// entry is a rule name or "error" / "warning" for every rule of that severity. Gives false with `reason`
// naming the first unknown entry (and the nearest rule name, when one is close).
bool choose_rules(const QStringList& select, const QStringList& ignore, QSet<QString>* chosen, QString* reason);

// The closest of `candidates` to `word` by edit distance, or "" when none is close.
QString nearest_word(const QString& word, const QStringList& candidates);

// The text of --list-rules and of --explain RULE.
QString rules_listing();
QString rule_explanation(const CheckRule& rule);

} // namespace velmora::cli

#endif

#include "core/OpenedRecord.h"

bool OpenedRecord::sameValue(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !sameValue(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

QStringList OpenedRecord::changedFields(const Json& live, const FieldNames& names) const {
    QStringList out;
    if (!m_stored) return out;
    static const Json kMissing;
    for (const auto& [key, name] : names) {
        const Json& was = m_stored->is_object() && m_stored->contains(key) ? (*m_stored)[key] : kMissing;
        const Json& now = live.is_object() && live.contains(key) ? live[key] : kMissing;
        if (!sameValue(was, now) && !out.contains(name)) out.push_back(name);
    }
    return out;
}

OpenedRecord::Found OpenedRecord::compare(const std::optional<Json>& live, const FieldNames& names) const {
    if (!m_stored) return Found::same;
    if (!live) return Found::gone;
    return changedFields(*live, names).isEmpty() ? Found::same : Found::changed;
}

OpenedRecord::Question OpenedRecord::question(const std::optional<Json>& live, const FieldNames& names) const {
    Question q;
    q.found = compare(live, names);
    if (q.found == Found::changed) q.overwritten = changedFields(*live, names);
    return q;
}

QCoro::Task<OpenedRecord::Step> OpenedRecord::settle(std::optional<Json> live, FieldNames names, Ask ask) const {
    const Question q = question(live, names);
    if (q.found == Found::same) co_return Step::write;
    const Answer answer = co_await ask(q);
    switch (answer) {
    case Answer::keepMine:
        co_return q.found == Found::gone ? Step::writeAsNew : Step::write;
    case Answer::takeTheirs:
        co_return q.found == Found::gone ? Step::drop : Step::takeTheirs;
    case Answer::cancel:
        break;
    }
    co_return Step::cancel;
}

QCoro::Task<bool> OpenedRecord::settleSave(std::optional<Json> live, FieldNames names, Ask ask,
                                           std::function<void()> dropped) const {
    QCoro::Task<Step> settling = settle(std::move(live), std::move(names), std::move(ask));
    const Step step = co_await std::move(settling);
    if (step == Step::write || step == Step::writeAsNew) co_return true;
    if (step != Step::cancel && dropped) dropped();
    co_return false;
}

QString OpenedRecord::title(Found found) {
    return found == Found::gone ? QStringLiteral("این رکورد در دستگاه دیگری حذف شده است")
                                : QStringLiteral("این رکورد در دستگاه دیگری تغییر کرده است");
}

QString OpenedRecord::message(const Question& question) {
    if (question.found == Found::gone)
        return QStringLiteral("با «") + keepMineLabel() +
               QStringLiteral("» دوباره به‌صورت رکورد تازه ذخیره می‌شود؛ با «") + takeTheirsLabel() +
               QStringLiteral("» چیزی ذخیره نمی‌شود و فرم بسته می‌شود.");
    return QStringLiteral("با «") + keepMineLabel() + QStringLiteral("» این موارد نسخه‌ی دیگر بازنویسی می‌شوند: ") +
           question.overwritten.join(QStringLiteral("، ")) + QStringLiteral(". با «") + takeTheirsLabel() +
           QStringLiteral("» فرم نسخه‌ی دیگر را نشان می‌دهد و تغییرات شما کنار می‌رود.");
}

QString OpenedRecord::takeTheirsLabel() { return QStringLiteral("نسخه‌ی دیگر را بگیر"); }
QString OpenedRecord::keepMineLabel() { return QStringLiteral("تغییرات من بماند"); }

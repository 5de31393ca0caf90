#include "invoice/ui/EditorSaveGate.h"

#include <exception>
#include <qcoro/qcorosignal.h>

QCoro::Task<bool> EditorSaveGate::saveOneAtATime(QPointer<QObject> owner, std::shared_ptr<EditorSaveGate>* slot,
                                                 std::function<QCoro::Task<bool>()> saveOnce,
                                                 std::function<void(bool)> answered) {
    if (*slot) {
        std::shared_ptr<EditorSaveGate> running = *slot;
        const bool answer = co_await qCoro(running.get(), &EditorSaveGate::finished);
        if (owner) answered(answer);
        co_return answer;
    }
    auto gate = std::make_shared<EditorSaveGate>();
    *slot = gate;
    bool stored = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> saving = saveOnce();
        stored = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (owner) slot->reset();
    emit gate->finished(stored);
    if (owner) answered(stored);
    if (failure) std::rethrow_exception(failure);
    co_return stored;
}

#include "moc_EditorSaveGate.cpp"

#include "widgets/FailureText.h"

#include "storage/ServerBackends.h"

QString failureText(std::exception_ptr failure) {
    return PostgresBackend::describePgError(failure);
}

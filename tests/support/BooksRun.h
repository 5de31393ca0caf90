// What one run of the program registers and holds, for tests of any
// framework: the long-lived controllers, and forgetting them with the hub's
// and the storage's state and the open containers.
#pragma once

#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"

// What one run of the program registers and holds, without a test framework.
namespace BooksRun {
// The controllers start-up registers, in its order (the account controller
// belongs to the account layer and is its tests' to add).
inline void registerControllers() {
    Database::registerDataControllers();
    ControllerRegistry::make<ExchangeRateController>();
}
// Forgets the controllers, the hub's and the storage's state and the open
// containers.
inline void forget() {
    Database::resetForTests();
    StorageService::resetForTests();
    ControllerRegistry::clear();
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
}
} // namespace BooksRun

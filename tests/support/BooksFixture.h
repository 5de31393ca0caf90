// A temporary documents folder with the program's long-lived controllers
// registered, and everything one run of the program holds forgotten after
// each test: the controllers, the hub's and the storage's state, the open
// containers.
#pragma once

#include "platform/Folders.h"
#include "storage/BooksStore.h"
#include "support/BooksRun.h"
#include "support/ContainerFixture.h"

class BooksFixture : public ContainerFixture {
  protected:
    std::unique_ptr<FixedFolders> folders;

    void SetUp() override {
        ContainerFixture::SetUp();
        folders = std::make_unique<FixedFolders>(tmp.path());
        Folders::install(folders.get());
        registerControllers();
    }
    void TearDown() override {
        forgetRun();
        BooksStore::retryDelayMs = 5000;
        ContainerFixture::TearDown();
        Folders::install(nullptr);
    }

    // The controllers start-up registers, in its order.
    virtual void registerControllers() { BooksRun::registerControllers(); }
    // What a run of the program holds; a test that restarts the program
    // calls this, then registerControllers().
    virtual void forgetRun() { BooksRun::forget(); }
};

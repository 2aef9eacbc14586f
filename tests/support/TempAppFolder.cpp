/*
 * Swaps the application folder for a temporary directory, restoring the old path afterwards.
 */
#include "support/TempAppFolder.h"

#include "platform/AppFolder.h"

TempAppFolder::TempAppFolder() : previous_(platform::AppFolder::path()) {
    platform::AppFolder::setPath(dir_.path());
}

TempAppFolder::~TempAppFolder() { platform::AppFolder::setPath(previous_); }

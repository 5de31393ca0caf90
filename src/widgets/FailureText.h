// The text a page shows for a caught failure. Every page goes through it, so
// the wording of failures changes in one place.
#pragma once

#include <QString>
#include <exception>

// The failure as the storage (or the server layer, once installed) describes
// it; never throws.
QString failureText(std::exception_ptr failure);

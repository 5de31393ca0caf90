#include "auth/AuthContainer.h"

#include "narrow/PhoneLayoutState.h"

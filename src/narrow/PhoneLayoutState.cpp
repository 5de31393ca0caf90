#include "narrow/PhoneLayoutState.h"

#include "moc_PhoneLayoutState.cpp"

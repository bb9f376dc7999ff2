/*
 * Puts the one shared access state back to its reset form twice, when the guard is made and when
 * it goes.
 */
#include "FreshAccessState.h"

#include "comm/AccessState.h"

FreshAccessState::FreshAccessState()
{
    CAccessState::Current().Reset();
}

FreshAccessState::~FreshAccessState()
{
    CAccessState::Current().Reset();
}

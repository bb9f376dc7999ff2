#pragma once
// The page's lock as a drawing or the in-place editor takes it: a read or a write holding it
// lets the caller in between two items, so the caller asks again while the window keeps turning.

#include "model/ParamGroup.h"
#include "platform/Pump.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

inline CParamGroup::PageLock WaitForPage(CParamGroup& group, qint64 boundMs = 30000)
{
    // A read waiting out a late answer keeps it meanwhile; the bound is the wall clock's.
    QElapsedTimer waited;
    waited.start();
    CParamGroup::PageLock page = group.LockPageForDrawing();
    while (!page.owns_lock() && waited.elapsed() < boundMs) {
        platform::PumpFor(2);
        page = group.LockPageForDrawing();
    }
    EXPECT_TRUE(page.owns_lock()) << "the page stayed locked for " << group.GetName();
    return page;
}

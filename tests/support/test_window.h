#pragma once
// A shown top-level window for tests of widgets and overlays, with reduced motion on by default so
// that animations show their end state at once (a test that wants them switches it off).
#include "platform/motion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_motionWas = Motion::reduced();
        Motion::setReduced(true);
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Motion::setReduced(m_motionWas);
    }

    QWidget window;

private:
    bool m_motionWas = false;
};

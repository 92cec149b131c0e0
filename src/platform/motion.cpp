/*
 * Holds the setting in one object, built on first use, and signals only real changes.
 */
#include "platform/motion.h"

Motion& Motion::instance()
{
    static Motion motion;
    return motion;
}

bool Motion::reduced() { return instance().m_reduced; }

void Motion::setReduced(bool reduced)
{
    Motion& m = instance();
    if (m.m_reduced == reduced) return;
    // Stored before the signal, so a slot calling reduced() reads the new value.
    m.m_reduced = reduced;
    emit m.reducedChanged(reduced);
}

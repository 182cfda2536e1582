#pragma once

#include "support/Failure.h"

// Thrown out of a job's step once the job has been asked to stop (its window is closing). It
// unwinds the job like the program's own end does and is never reported as a failure.
class JobStopped final : public EndException
{
public:
    QString kindName() const override { return QStringLiteral("JobStopped"); }
};

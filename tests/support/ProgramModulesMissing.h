#pragma once
// An install that lacks the program's modules: while one lives, they are
// looked for in an empty folder of its own.
#include "ProgramModule.h"

#include <QTemporaryDir>

class ProgramModulesMissing {
public:
    ProgramModulesMissing() : previous_(ProgramModuleFolder()) {
        SetProgramModuleFolder(empty_.path());
    }
    ~ProgramModulesMissing() { SetProgramModuleFolder(previous_); }
    ProgramModulesMissing(const ProgramModulesMissing&) = delete;
    ProgramModulesMissing& operator=(const ProgramModulesMissing&) = delete;

private:
    QTemporaryDir empty_;
    QString previous_;
};

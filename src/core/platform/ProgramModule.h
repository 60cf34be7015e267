#pragma once
// Modules of the program: the parts that need a large library (image
// formats, the network, scanners, workbooks) live in small shared modules
// beside the program and are loaded on first use, so that the start does
// not load libraries a designer needs only later. Each module offers one
// entry that returns its interface.
#include <QString>

// The folder the modules are loaded from: the folder of the running
// program, or the one SetProgramModuleFolder named.
QString ProgramModuleFolder();
// For programs that do not live beside the modules (the tests): the folder
// to load them from instead; empty returns to the program's own folder.
void SetProgramModuleFolder(const QString& folder);

// The interface behind the entry of module (a file name in the module
// folder), loading the module once. nullptr, with a line for people in
// error, when the module or its entry cannot be found.
void* ProgramModuleInterface(const QString& module, const char* entry, QString& error);

// The interface of type T behind the entry, an extern "C" function that
// returns it as a void*.
template <class T> T* ProgramModule(const QString& module, const char* entry, QString& error) {
    return static_cast<T*>(ProgramModuleInterface(module, entry, error));
}

#pragma once
// The one rule for a file name the user types into a file list (save as,
// new, rename): it names a file of the listed folder and nothing outside it.
class QString;

// Not empty, no "/", no NUL, and neither "." nor "..".
bool IsPlainFileName(const QString& name);

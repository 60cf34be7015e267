#pragma once
// What the workbook module (quilba-xlsx.so, over libxlsxwriter) offers
// XlsxSheet.cpp: the sheet written as a workbook into a new file.
#include "XlsxSheet.h"

#include <QByteArray>

class TXlsxSheetModule {
public:
    // Writes the workbook of the sheet to path; false on any failure.
    virtual bool Write(const QByteArray& path, const TXlsxSheet& sheet) const = 0;

protected:
    ~TXlsxSheetModule() = default;
};

inline constexpr char kXlsxSheetModule[] = "quilba-xlsx.so";
// extern "C" void* QuilbaXlsxSheet(), a TXlsxSheetModule*
inline constexpr char kXlsxSheetEntry[] = "QuilbaXlsxSheet";

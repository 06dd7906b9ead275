// The .xlsx reader on arbitrary bytes: it either reads a workbook or refuses the file with its
// reason. What it reads stays within a sheet's limits, and every text is its value's text.

#include "CellText.h"
#include "FormatSettings.h"
#include "SheetFiles.h"
#include "Workbook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    mv::sheet::Workbook book;
    try {
        mv::sheet::readXlsx(input, book);
    } catch (const mv::sheet::ESheetFileError&) {
        return 0;
    }
    const auto settings = mv::data::FormatSettings::current();
    for (int s = 0; s < book.sheetCount(); ++s) {
        const mv::sheet::Sheet& sheet = book.sheet(s);
        for (auto it = sheet.cells().cbegin(); it != sheet.cells().cend(); ++it) {
            const int r = mv::sheet::Sheet::rowOf(it.key());
            const int c = mv::sheet::Sheet::colOf(it.key());
            if (r < 0 || c < 0 || r >= mv::sheet::maxRows || c >= mv::sheet::maxColumns || r > sheet.lastRow() || c > sheet.lastCol())
                std::abort();
            if (it->text != mv::sheet::cellText(it->value, settings))
                std::abort();
        }
    }
    return 0;
}

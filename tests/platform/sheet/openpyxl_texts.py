#!/usr/bin/python3
# Prints every non-empty cell of a workbook as openpyxl reads it: "sheet<TAB>row<TAB>col<TAB>text",
# zero-based, with the texts our spreadsheet shows (whole numbers without decimals, "," as the
# decimal mark, dd/mm/yyyy dates with the time when there is one, errors as empty).
import datetime
import sys

import openpyxl


def text(cell):
    v = cell.value
    if v is None or cell.data_type == 'e':
        return ''
    if isinstance(v, bool):
        return 'VERDADEIRO' if v else 'FALSO'
    if isinstance(v, (int, float)):
        if float(v).is_integer() and abs(v) < 2 ** 53:
            return str(int(v))
        return ('%.15g' % v).replace('.', ',')
    if isinstance(v, datetime.datetime):
        s = v.strftime('%d/%m/%Y')
        if v.hour or v.minute or v.second:
            s += v.strftime(' %H:%M:%S')
        return s
    if isinstance(v, datetime.date):
        return v.strftime('%d/%m/%Y')
    if isinstance(v, datetime.time):
        return v.strftime('%H:%M:%S')
    return str(v)


wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for cell in row:
            t = text(cell)
            if t != '':
                print('%s\t%d\t%d\t%s' % (ws.title, cell.row - 1, cell.column - 1, t.replace('\n', '\\n')))

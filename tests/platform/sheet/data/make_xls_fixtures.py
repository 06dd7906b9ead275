#!/usr/bin/python3
# Writes the small .xls fixtures of the spreadsheet tests. Run once with Debian's python3-xlwt
# (apt-get install python3-xlwt) from this folder; the files it writes are committed.
import datetime
import xlwt

DATE = xlwt.easyxf(num_format_str='dd/mm/yyyy')
DATETIME = xlwt.easyxf(num_format_str='dd/mm/yyyy hh:mm:ss')
BOLD = xlwt.easyxf('font: bold on')


def put(ws, r, c, v):
    if v is None:
        return
    if isinstance(v, datetime.datetime):
        ws.write(r, c, v, DATETIME if (v.hour or v.minute or v.second) else DATE)
    elif isinstance(v, datetime.date):
        ws.write(r, c, datetime.datetime(v.year, v.month, v.day), DATE)
    else:
        ws.write(r, c, v)


def book(path, sheets):
    wb = xlwt.Workbook(encoding='utf-8')
    for name, rows in sheets:
        ws = wb.add_sheet(name)
        for r, row in enumerate(rows):
            for c, v in enumerate(row):
                if r == 0 and isinstance(v, str):
                    ws.write(r, c, v, BOLD)
                else:
                    put(ws, r, c, v)
    wb.save(path)


D = datetime.date
# the same cells the reader tests write as .xlsx
VALUES = [
    ['Texto', 'Inteiro', 'Fração', 'Data', 'Data e hora', 'Negativo'],
    ['Ação Ç', 2.0, 12.5, D(2025, 6, 10), datetime.datetime(2025, 6, 10, 8, 30, 0), -3],
    [None, 1234567.0, 0.1, D(2000, 2, 29), None, -0.25],
    ['após lacuna', None, None, None, None, None],
]

OS_HEAD = ['Sequência', 'Descrição', 'Quantidade Unitária', 'Predecessora', 'Nº do desenho', 'Revisão',
           'Posição', 'Data início mais cedo', 'Data entrega']
OS_FIELDS = ['SEQUENCIA', 'SUBTITULO', 'QTDE_UN', 'PREDECESSORAS', 'N_DESENHO', 'REVISAO_DESENHO',
             'POSICAO_DESENHO', 'DT_INICIO_MAIS_CEDO', 'DT_PREVISTA']
OS_ROWS = [
    [1, 'PECA A', 2, None, 'D-100', 'A', '1', D(2025, 3, 1), D(2025, 3, 15)],
    [None] * 9,
    [2, 'PECA B', 1, '0', 'D-101', None, '2', None, None],
]

SRV_HEAD = ['Cód. produto', 'Descrição do produto', 'Quantidade', 'Cliente', 'Data entrega']
SRV_FIELDS = ['CODIGO_INTERNO', 'TITULO', 'QTDE', 'CLIENTE', 'DT_PREVISTA']
SRV_ROWS = [
    ['P-001', 'EIXO', 2, 'ACM', D(2025, 6, 10)],
    [None, 'FLANGE', 1, None, D(2025, 6, 11)],
    ['X-9', 'BUCHA', 3, 'SILVA', D(2025, 6, 12)],
    [None, 'PINO', 1, 'ZZZ', D(2025, 6, 13)],
]


def shuffle(rows, order):
    return [[row[i] for i in order] for row in rows]


book('valores.xls', [('Valores', VALUES), ('Outra', [['só uma']])])
book('os.xls', [('OS', [OS_HEAD] + OS_ROWS)])
book('os_embaralhado.xls', [('OS', shuffle([OS_HEAD] + OS_ROWS, [8, 2, 0, 1, 7, 3, 6, 5, 4]))])
book('os_campos.xls', [('OS', [OS_FIELDS] + OS_ROWS)])
# an empty header cell between "Quantidade Unitária" and the rest
gap = [row[:3] + [None] + row[3:] for row in [OS_HEAD] + OS_ROWS]
book('os_lacuna.xls', [('OS', gap)])
# a blank optional cell ("Revisão") in the middle data row
middle = [OS_ROWS[0], [3, 'PECA C', 4, None, 'D-102', None, '3', None, None], OS_ROWS[2]]
book('os_opcional_vazio.xls', [('OS', [OS_HEAD] + middle)])
book('os_outro_nome.xls', [('Planilha1', [OS_HEAD] + OS_ROWS)])
book('servicos.xls', [('Serviços', [SRV_HEAD] + SRV_ROWS)])
book('servicos_cliente_primeiro.xls', [('Serviços', shuffle([SRV_HEAD] + SRV_ROWS, [3, 0, 1, 2, 4]))])
book('servicos_embaralhado.xls', [('Serviços', shuffle([SRV_HEAD] + SRV_ROWS, [4, 2, 0, 3, 1]))])
book('servicos_campos.xls', [('Serviços', [SRV_FIELDS] + SRV_ROWS)])
book('servicos_outro_nome.xls', [('Planilha1', [SRV_HEAD] + SRV_ROWS)])

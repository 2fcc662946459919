#!/usr/bin/env python3
# Writes the workbooks of this folder with gnumeric's ssconvert, as a school office's spreadsheet
# program writes them: a list with an empty last cell (from a CSV file), and a list of codes and
# numbers in number formats (from an .xlsx source written below), each as .xls (BIFF8 and BIFF7)
# and .xlsx. Run it in this folder; the files are kept in the source tree, so the tests do not
# depend on the installed gnumeric.
import os, subprocess, tempfile, zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

def convert(source, target, kind):
    subprocess.run(['ssconvert', '--export-type=' + kind, source, os.path.join(HERE, target)],
                   check=True, stderr=subprocess.DEVNULL)

def forms(source, name):
    convert(source, name + '.xls', 'Gnumeric_Excel:excel_biff8')
    convert(source, name + '-biff7.xls', 'Gnumeric_Excel:excel_biff7')
    convert(source, name + '.xlsx', 'Gnumeric_Excel:xlsx2')

# Cells of the formats list: (value, number format or None, kind); kind 's' text, 'n' number,
# 'f' formula with its stored result, 'b' logical value, 'blank' a formatted empty cell.
HEAD = ['XH', 'DepartNO', 'ClassNO', 'Name', 'Score', 'Fee', 'Rate', 'BirthDay', 'Remark', 'Enrolled']
ROWS = [
    [(202400000000001, None, 'n'), (1, '000', 'n'), (7, '"C"00', 'n'), ('Zhang San', None, 's'),
     (85.5, None, 'n'), (1234.5, '#,##0.00', 'n'), (0.125, '0.0%', 'n'), (39512, 'yyyy-mm-dd', 'n'),
     ('"night"&" school"', None, 'f'), (1, None, 'b')],
    [(202400000000002, None, 'n'), ('002', None, 's'), ('C08', None, 's'), ('Li Si', None, 's'),
     ('1/3', '0.00', 'f'), (2.675, '0.00', 'n'), (-5, '0;(0)', 'n'), (39513, 'yyyy-mm-dd', 'n'),
     ('', None, 's'), (0, None, 'b')],
    [(202400000000003, None, 'n'), (12, '000', 'n'), (123, '0', 'n'), ('Wang Wu', None, 's'),
     ('0.1+0.2', None, 'f'), (1234567, '#,##0', 'n'), (12345.678, '0.00E+00', 'n'), (39514, 'yyyy-mm-dd', 'n'),
     ('"ok"', None, 'f'), (1, None, 'b')],
]

def col(c):
    return chr(ord('A') + c)

def esc(s):
    return s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')

def formats_source(path):
    codes = []
    for row in ROWS:
        for value, fmt, kind in row:
            if fmt and fmt not in codes:
                codes.append(fmt)
    style = lambda fmt: 0 if not fmt else 2 + codes.index(fmt)
    rows = ['<row r="1">' + ''.join('<c r="%s1" t="inlineStr"><is><t>%s</t></is></c>' % (col(c), h)
                                    for c, h in enumerate(HEAD)) + '</row>']
    for r, row in enumerate(ROWS, start=2):
        cells = []
        for c, (value, fmt, kind) in enumerate(row):
            ref = '%s%d' % (col(c), r)
            s = ' s="%d"' % style(fmt) if fmt else ''
            if kind == 's':
                if value:
                    cells.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, esc(value)))
            elif kind == 'n':
                cells.append('<c r="%s"%s><v>%r</v></c>' % (ref, s, value))
            elif kind == 'b':
                cells.append('<c r="%s" t="b"><v>%d</v></c>' % (ref, value))
            elif kind == 'f':
                cells.append('<c r="%s"%s><f>%s</f></c>' % (ref, s, esc(value)))
        rows.append('<row r="%d">%s</row>' % (r, ''.join(cells)))
    # a formatted empty cell two rows below the list
    rows.append('<row r="%d"><c r="I%d" s="1"/></row>' % (len(ROWS) + 3, len(ROWS) + 3))
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/'
             'spreadsheetml/2006/main"><sheetData>' + ''.join(rows) + '</sheetData></worksheet>')
    numfmts = ''.join('<numFmt numFmtId="%d" formatCode="%s"/>' % (164 + i, esc(f)) for i, f in enumerate(codes))
    xfs = ''.join('<xf numFmtId="%d" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/>' % (164 + i)
                  for i in range(len(codes)))
    styles = ('<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/'
              'spreadsheetml/2006/main"><numFmts count="%d">%s</numFmts><fonts count="1"><font><sz val="11"/>'
              '<name val="Arial"/></font></fonts><fills count="3"><fill><patternFill patternType="none"/></fill>'
              '<fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid">'
              '<fgColor rgb="FFFFFF00"/></patternFill></fill></fills><borders count="1"><border/></borders>'
              '<cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="%d"><xf numFmtId="0" fontId="0" '
              'fillId="0" borderId="0"/><xf numFmtId="0" fontId="0" fillId="2" borderId="0" applyFill="1"/>%s'
              '</cellXfs></styleSheet>') % (len(codes), numfmts, 2 + len(codes), xfs)
    ns = 'http://schemas.openxmlformats.org/'
    parts = {
        '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="%spackage/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
        'officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType='
        '"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>' % ns,
        '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%spackage/2006/relationships">'
        '<Relationship Id="rId1" Type="%sofficeDocument/2006/relationships/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>' % (ns, ns),
        'xl/workbook.xml': '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%sspreadsheetml/2006/main" '
        'xmlns:r="%sofficeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>'
        '</sheets></workbook>' % (ns, ns),
        'xl/_rels/workbook.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%spackage/2006/'
        'relationships"><Relationship Id="rId1" Type="%sofficeDocument/2006/relationships/worksheet" '
        'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%sofficeDocument/2006/relationships/'
        'styles" Target="styles.xml"/></Relationships>' % (ns, ns, ns),
        'xl/styles.xml': styles,
        'xl/worksheets/sheet1.xml': sheet,
    }
    with zipfile.ZipFile(path, 'w') as z:
        for name, data in parts.items():
            z.writestr(name, data)

def long_text(n):
    return ''.join(chr(ord('a') + i % 23) for i in range(n))

# Texts longer than a BIFF7 record holds (2,072 characters) go on in CONTINUE records.
def long_texts_source(path):
    with open(path, 'w', encoding='utf-8') as f:
        f.write('XH,Remark\n')
        for i, n in enumerate((2072, 2073, 5000, 5), start=1):
            f.write('S%03d,%s\n' % (i, long_text(n)))

with tempfile.TemporaryDirectory() as tmp:
    csv = os.path.join(tmp, 'remarks.csv')
    with open(csv, 'w', encoding='utf-8') as f:
        f.write('学号,姓名,备注\nS001,张三,\nS002,李四,夜校\nS003,王五,走读\n')
    forms(csv, 'gnumeric-remarks')
    source = os.path.join(tmp, 'formats.xlsx')
    formats_source(source)
    forms(source, 'gnumeric-formats')
    source = os.path.join(tmp, 'longtext.csv')
    long_texts_source(source)
    convert(source, 'gnumeric-longtext-biff7.xls', 'Gnumeric_Excel:excel_biff7')

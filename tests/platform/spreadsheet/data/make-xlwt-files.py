#!/usr/bin/python3
# Writes the xlwt-*.xls workbooks of this folder with xlwt (Debian python3-xlwt), as school offices
# get them from programs that write .xls through it: a list of students on the first sheet, and after
# it one more sheet or 39 more (one per class), holding texts, only numbers, or nothing. Run it in
# this folder with /usr/bin/python3; the files are kept in the source tree, so the tests do not
# depend on xlwt.
import os
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

LIST = [['学号', '姓名', '成绩', '备注']] + [
    ['S%03d' % i, '学生%d' % i, 60 + i * 1.5, '走读' if i % 3 == 0 else '']
    for i in range(1, 21)]


def later(sheet, kind, n):
    if kind == 'text':
        sheet.write(0, 0, '说明')
        sheet.write(1, 0, '第%d张表：请按第一张表的格式填写。' % n)
        sheet.write(2, 1, '班级%02d' % n)
    elif kind == 'numbers':
        for r in range(3):
            for c in range(3):
                sheet.write(r, c, n * 100 + r * 10 + c + 0.5 * (c % 2))


for sheets in (2, 40):
    for kind in ('text', 'numbers', 'empty'):
        book = xlwt.Workbook(encoding='utf-8')
        first = book.add_sheet('名单')
        for r, row in enumerate(LIST):
            for c, value in enumerate(row):
                if value != '':
                    first.write(r, c, value)
        for n in range(2, sheets + 1):
            later(book.add_sheet('表%d' % n), kind, n)
        book.save(os.path.join(HERE, 'xlwt-%d-%s.xls' % (sheets, kind)))

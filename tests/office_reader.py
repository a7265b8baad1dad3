#!/usr/bin/env python3
"""Reads a word-processor document or a workbook with python-docx / openpyxl and prints what the
export tests compare, as JSON on stdout. Readers that are not ours tell whether the files are
well-formed for other programs, not only for the code that wrote them.

usage: office_reader.py docx FILE | office_reader.py xlsx FILE
"""
import datetime
import json
import sys

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def read_docx(path):
    import docx
    from docx.enum.section import WD_ORIENT

    document = docx.Document(path)
    section = document.sections[0]
    styles = document.styles.element
    fonts = styles.find(f"{W}docDefaults/{W}rPrDefault/{W}rPr/{W}rFonts")
    size = styles.find(f"{W}docDefaults/{W}rPrDefault/{W}rPr/{W}sz")
    tables = []
    for table in document.tables:
        rows = [[cell.text for cell in row.cells] for row in table.rows]
        first = table.rows[0]._tr if table.rows else None
        shade = None
        repeat = False
        if first is not None:
            repeat = first.find(f"{W}trPr/{W}tblHeader") is not None
            shd = first.find(f"{W}tc/{W}tcPr/{W}shd")
            shade = shd.get(f"{W}fill") if shd is not None else None
        tables.append({
            "rows": rows,
            "style": table.style.name if table.style is not None else None,
            "titleRowRepeats": repeat,
            "titleShade": shade,
            "borders": [b.tag.replace(W, "") for b in table._tbl.tblPr.findall(f"{W}tblBorders/*")],
        })
    return {
        "tables": tables,
        "paragraphs": [p.text for p in document.paragraphs],
        "body": [child.tag.replace(W, "") for child in document.element.body],
        "orientation": "landscape" if section.orientation == WD_ORIENT.LANDSCAPE else "portrait",
        "pageWider": section.page_width > section.page_height,
        "font": fonts.get(f"{W}ascii") if fonts is not None else None,
        "halfPoints": int(size.get(f"{W}val")) if size is not None else None,
    }


def typed(value):
    if isinstance(value, bool):
        return "b:" + str(value)
    if isinstance(value, datetime.datetime):
        if value.time() == datetime.time(0, 0):
            return "d:" + value.date().isoformat()
        return "d:" + value.isoformat()
    if isinstance(value, datetime.date):
        return "d:" + value.isoformat()
    if isinstance(value, (int, float)):
        if float(value).is_integer():
            return "n:" + str(int(value))
        return "n:" + repr(float(value))
    return "s:" + str(value)


def read_xlsx(path):
    import openpyxl

    workbook = openpyxl.load_workbook(path)
    sheets = []
    for sheet in workbook.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    cells[cell.coordinate] = typed(cell.value)
        widths = {key: dim.width for key, dim in sheet.column_dimensions.items() if dim.customWidth}
        sheets.append({
            "title": sheet.title,
            "maxRow": sheet.max_row,
            "cells": cells,
            "widths": widths,
            "orientation": sheet.page_setup.orientation,
        })
    return {"sheets": sheets}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    result = read_docx(path) if kind == "docx" else read_xlsx(path)
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()

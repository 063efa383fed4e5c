#!/usr/bin/python3
"""Prints every value of every live record of a table, memo texts included, one
per line: what a user of python3-dbfread would write to list a table."""
import sys

import dbfread

write = sys.stdout.write
for record in dbfread.DBF(sys.argv[1], char_decode_errors="replace", ignore_missing_memofile=False):
    for value in record.values():
        write(str(value))
        write("\n")

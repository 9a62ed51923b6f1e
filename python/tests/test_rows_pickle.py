"""Rows as Python objects from the bridge's pickle data: the same objects
as json.loads of the same rows, and data that can load no global."""

from __future__ import annotations

import json
import os
import pickle

import pytest

import orvo
from conftest import GEO_ASCII, UTM33N, key_tags, needs_bridge, write_geotiff
from test_info_catalog import make_files

pytestmark = needs_bridge


def strictly(value):
    # repr tells apart what == does not: 1, 1.0 and True; 0.0 and -0.0;
    # the order of a dict's members.
    return repr(value)


def catalog_module():
    import orvo._catalog as module

    assert module._bridge_calls().rows is not None, "the bridge lacks the pickle export"
    return module


# Citations with what JSON escapes or must carry as it is, and bytes that
# are not UTF-8 (the JSON text shows U+FFFD and a _hex member for them).
ODD_CITATIONS = {
    "escapes": b'quote " backslash \\ slash / tab\t newline\n return\r',
    "control characters": b"\x01\x02\x1b\x1f\x7f end",
    "non-ASCII": "é 漢字 😀 \u2028".encode(),
    "invalid UTF-8": b"ab\xff\xfe \xc3( \xed\xa0\x80 \xf4\x90\x80\x80 end",
}

# Doubles at the edges, in keys that are written out as they are.
EDGE_NUMBERS = {
    1024: 1,
    3072: 32767,
    3075: 1,
    3082: 1e308,
    3083: -0.0,
    3081: 5e-324,
    3092: 2.2250738585072014e-308,
    3088: -1.7976931348623157e308,
}


def odd_files(folder):
    paths = []
    for i, text in enumerate(ODD_CITATIONS.values()):
        placeholder = "x" * len(text)
        tags = [
            (GEO_ASCII, "s", 0, (text + b"|") * 2, True) if tag[0] == GEO_ASCII else tag
            for tag in key_tags({**UTM33N, 1026: placeholder, 2049: placeholder})
        ]
        path = folder / f"citation{i}.tif"
        import numpy as np
        import tifffile

        tifffile.imwrite(path, np.zeros((2, 3), np.uint8), extratags=tags)
        paths.append(path)
    paths.append(write_geotiff(folder / "edges.tif", EDGE_NUMBERS))
    # Names of files that cannot be read, with what JSON escapes.
    paths.append(folder / 'missing "quoted" \\ é\t.tif')
    paths.append(os.fsdecode(os.fsencode(str(folder)) + b"/\xff\xfe.tif"))
    return paths


def test_rows_equal_json_loads_of_the_same_rows_over_a_corpus(tmp_path):
    module = catalog_module()
    paths = make_files(tmp_path) + odd_files(tmp_path)
    for start in range(0, len(paths), 16):
        chunk = paths[start : start + 16]
        lines = module.chunk_lines(chunk)
        rows = module.load_rows(module.chunk_rows(chunk))
        assert strictly(rows) == strictly([json.loads(line) for line in lines.splitlines()])
    # The odd files did make rows of what they hold.
    rows = module.load_rows(module.chunk_rows(odd_files(tmp_path)))
    citations = [row["directories"][0]["keys"][2] for row in rows[:4]]
    assert citations[0]["text"] == ODD_CITATIONS["escapes"].decode()
    assert citations[1]["text"] == ODD_CITATIONS["control characters"].decode()
    assert bytes.fromhex(citations[3]["text_hex"]) == ODD_CITATIONS["invalid UTF-8"]
    values = {key["id"]: key["values"][0] for key in rows[4]["directories"][0]["keys"]}
    assert strictly(values[3083]) == "-0.0" and values[3081] == 5e-324
    assert rows[-1]["file_hex"].endswith("fffe2e746966")


# JSON texts that the bridge does not write, for the transcoder's every
# case: numbers at the edges, escapes and surrogates, nesting, blanks.
TEXTS = [
    "0", "-0", "255", "256", "65535", "65536", "-1", "-128", "-129", "-256", "-257",
    "2147483647", "2147483648", "-2147483648", "-2147483649",
    "9223372036854775807", "9223372036854775808", "-9223372036854775809",
    "18446744073709551616", "-340282366920938463463374607431768211456",
    "1" * 4300, "-" + "9" * 700,
    "0.0", "-0.0", "1.5", "1e308", "1.7976931348623157e308", "1.8e308", "-1e400", "1E5",
    "1e+5", "123.456e-7", "5e-324", "2.4e-324", "2.5e-324", "1e-400", "-1e-400",
    "2.2250738585072014e-308", "2.225073858507201e-308", "0.1", "100000000000000000000000e-20",
    "1e99999999999999999999", "-0.00000000001e-99999999999999999999",
    '"\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\u001f\\u00e9\\u20AC"',
    '"\\ud83d\\ude00 \\uDBFF\\uDFFF"', '"\\ud800 \\udc00 \\ud800\\ud800 \\udc00\\ud800"',
    '"\\ud800\\u0041"', '"\\ud800\\n"', '"é漢😀"', '"' + "k" * 300 + '"',
    '{"a": 1, "a": [2], "b": {}, "c": [], "d": {"a": true, "b": false, "c": null}}',
    ' [ [ [ ] ] , { } , "a" , "a" ] \r', "[" * 200 + "]" * 200,
]


def test_json_text_becomes_the_objects_json_loads_makes():
    module = catalog_module()
    lines = [text.encode("utf-8") for text in TEXTS]
    # Encoded surrogates are read as json.loads reads bytes (surrogatepass).
    lines.append(b'"\xed\xa0\x80 \xed\xb0\x80"')
    rows = module._rows_of_lines(b"\n".join(lines) + b"\n")
    assert len(rows) == len(lines)
    for line, row in zip(lines, rows):
        assert strictly(row) == strictly(json.loads(line)), line[:60]
    assert module._rows_of_lines(b"") == []
    assert module._rows_of_lines(b'{"n": 1}\n{"n": 2}') == [{"n": 1}, {"n": 2}]
    # Member names are shared objects, as json.loads shares them in a row.
    first, second = module._rows_of_lines(b'{"name": 1}\n{"name": 2}\n')
    assert next(iter(first)) is next(iter(second))


@pytest.mark.parametrize(
    "text, reason",
    [
        (b"", "no JSON value"), (b"  ", "no JSON value"), (b"01", "leading zero"),
        (b"-", "not a JSON value"), (b"1.", "decimal point"), (b".5", "not a JSON value"),
        (b"1e", "exponent"), (b"+1", "not a JSON value"), (b"NaN", "not a JSON value"),
        (b"tru", "not a JSON value"), (b'"abc', "ends inside a string"),
        (b'"a\x01"', "control character"), (b'"\\x"', "invalid escape"),
        (b'"\\u12"', "\\uXXXX"), (b'"\\ud800\\u12g4"', "\\uXXXX"), (b"[1,]", "not a JSON value"),
        (b'{"a"}', "':'"), (b"{1: 2}", "member name"), (b"[1 2]", "',' or ']'"),
        (b'{"a": 1 "b"}', "',' or '}'"), (b"[", "ends inside a value"), (b"1 2", "after the JSON value"),
        (b'"\xff"', "UTF-8"), (b'"\xc0\x80"', "UTF-8"), (b'"\xe0\x80\x80"', "UTF-8"),
        (b'"\xf4\x90\x80\x80"', "UTF-8"), (b'"\xe2\x82"', "UTF-8"), (b'"\xe2\x82', "UTF-8"),
        (b"1" * 4301, "4300 digits"), (b"[" * 600 + b"]" * 600, "nested too deeply"),
    ],
)
def test_malformed_json_text_is_refused_with_the_line_and_the_reason(text, reason):
    module = catalog_module()
    with pytest.raises(orvo.Error) as raised:
        module._rows_of_lines(b'{"fine": [1, 2.5, "x"]}\n' + text + b"\n[]\n")
    message = str(raised.value)
    assert message.startswith("not JSON Lines: line 2, byte ") and reason in message, message


class Called:
    def __reduce__(self):
        return (os.getcwd, ())


@pytest.mark.parametrize("obj", [os.getcwd, Called(), {"rows": [Called()]}, pickle.PickleError])
def test_loading_rows_refuses_every_global(obj):
    module = catalog_module()
    for protocol in (0, 2, 4, 5):
        with pytest.raises(pickle.UnpicklingError, match="rows name no global"):
            module.load_rows(pickle.dumps(obj, protocol))


def test_a_bridge_without_the_pickle_export_gives_the_same_rows(tmp_path, monkeypatch):
    module = catalog_module()
    paths = make_files(tmp_path)[:20] + [tmp_path / "missing.tif"]
    rows = list(orvo.catalog(paths, threads=3))
    monkeypatch.setattr(module, "_calls", module._calls._replace(rows=None, lines_to_rows=None))
    assert strictly(list(orvo.catalog(paths, threads=3))) == strictly(rows)
    lines = module.chunk_lines(paths)
    assert strictly(module._rows_of_lines(lines)) == strictly(rows)

#!/usr/bin/env python3
"""Validates JSON Lines against a JSON Schema (draft 2020-12).

    validate_json.py SCHEMA.json LINES.jsonl

Exits 0 when the schema is sound and every line is a valid document, 1
otherwise (each problem printed with its line number), 2 for a usage or
set-up error.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("validate_json: the jsonschema module is missing "
          "(Debian package python3-jsonschema)", file=sys.stderr)
    sys.exit(2)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    documents = 0
    with open(argv[2], encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            documents += 1
            try:
                document = json.loads(line)
            except json.JSONDecodeError as e:
                print(f"line {number}: not JSON: {e}")
                failures += 1
                continue
            errors = list(validator.iter_errors(document))
            if errors:
                # The most telling error, looking inside oneOf branches.
                error = jsonschema.exceptions.best_match(errors)
                while error.context:
                    error = jsonschema.exceptions.best_match(error.context)
                path = "/".join(str(p) for p in error.absolute_path)
                print(f"line {number}: /{path}: {error.message}")
                failures += 1
    if documents == 0:
        print("no documents")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

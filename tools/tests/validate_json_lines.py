#!/usr/bin/env python3
"""validate_json_lines.py SCHEMA: checks that every line of standard input is
a JSON object valid against SCHEMA (the other *.schema.json files beside it
resolve its references) and that there is at least one."""
import json
import pathlib
import sys

import jsonschema


def validator_for(schema_path):
    schemas = {}
    for path in schema_path.parent.glob("*.schema.json"):
        contents = json.loads(path.read_text())
        schemas[contents["$id"]] = contents
    schema = json.loads(schema_path.read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    try:
        from referencing import Registry, Resource
    except ImportError:
        resolver = jsonschema.RefResolver.from_schema(schema, store=schemas)
        return jsonschema.Draft202012Validator(schema, resolver=resolver)
    registry = Registry().with_resources(
        (uri, Resource.from_contents(contents)) for uri, contents in schemas.items())
    return jsonschema.Draft202012Validator(schema, registry=registry)


def main():
    validator = validator_for(pathlib.Path(sys.argv[1]))
    count = 0
    for number, line in enumerate(sys.stdin, 1):
        errors = list(validator.iter_errors(json.loads(line)))
        for error in errors:
            print(f"line {number}: {error.json_path}: {error.message}", file=sys.stderr)
        if errors:
            return 1
        count += 1
    if count == 0:
        print("no JSON lines", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

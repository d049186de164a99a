"""Reads administration answers with zeep in strict mode, through the shipped WSDL, as a SOAP
client of another language does: each answer's records with every field filled.

Usage: zeep_reading.py <wsdl> <operation>=<answer file>[=<field>,...]...
The fields after a second "=" are ones the answer's records do not carry (a finished session's
record has the history files' columns, without fromHost).
Prints one line per record ("<operation> <field>=<value> ..."); exits 1 when an answer does not
parse, has no record, or a record has a field zeep could not fill: one it reads as None although
the answer carries no element of that name (zeep reads an empty text as None too).
"""
import sys

from lxml import etree
from zeep import Client, Settings


def records_of(client, operation, envelope):
    """The answer's records as zeep reads them from the whole envelope: the response's one
    vector, given as the list of its items."""
    answer = client.service._binding.get(operation).output.deserialize(envelope)
    return list(answer) if answer is not None else []


def main(arguments):
    client = Client(arguments[0], settings=Settings(strict=True))
    problems = 0
    for pair in arguments[1:]:
        operation, path, *lacking = pair.split("=")
        lacking = set(lacking[0].split(",")) if lacking else set()
        with open(path, "rb") as answer:
            body = answer.read()
        envelope = etree.fromstring(body[body.index(b"<?xml"):] if b"<?xml" in body else body)
        records = records_of(client, operation, envelope)
        items = envelope.findall(".//item")
        if not records or len(records) != len(items):
            print(f"{operation}: {len(records)} records read of {len(items)} in {path}")
            problems += 1
            continue
        for record, item in zip(records, items):
            fields = {name: record[name] for name in record}
            present = {child.tag for child in item}
            empty = [name for name, value in fields.items()
                     if value is None and name not in present and name not in lacking]
            print(operation, " ".join(f"{name}={value!r}" for name, value in fields.items()))
            if empty:
                print(f"{operation}: fields zeep left empty: {', '.join(empty)}")
                problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

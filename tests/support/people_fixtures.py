"""The people fixtures (tests/app/people_fixtures): a spreadsheet's or a
message's bytes as copied, beside what a careful reader takes from them."""
import os

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "people_fixtures")
# LibreOffice Calc's clipboard text for a customers' sheet: a title, a header
# with columns we do not fill, phones with blanks and +86, an empty row, a total.
CALC_COPY = "calc_customers"


def copied(name):
    """The fixture's bytes, as the program that copied them put them on the clipboard."""
    with open(os.path.join(FIXTURES, name + ".txt"), "rb") as f:
        return f.read()


def expected_people(name):
    """The people of the fixture's .expected file: (name, id, phone) each."""
    with open(os.path.join(FIXTURES, name + ".expected"), encoding="utf-8") as f:
        return [tuple((line.rstrip("\r\n").split("\t") + ["", "", "", ""])[1:4])
                for line in f if line.startswith("person\t")]

#!/usr/bin/env python3
"""Checks that the mends tagged in the code and the mends of docs/FAITHFULNESS.md are one set.

Every `// Mend: <title>.` comment in src/ must name a title that the page's Mends section lists
as `- **<title>.**`, and every title listed there must be tagged somewhere in src/.

Usage: check_mends.py SOURCE_DIR   (exit status 1 and one line per fault)
"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
page = (root / "docs" / "FAITHFULNESS.md").read_text()
section = page.split("## Mends", 1)[1].split("\n## ", 1)[0]
listed = set(re.findall(r"^- \*\*(.+?)\.\*\*", section, re.M))

tagged = {}
for source in sorted((root / "src").rglob("*")):
    if source.suffix not in (".h", ".cpp"):
        continue
    for number, line in enumerate(source.read_text().splitlines(), 1):
        m = re.search(r"// Mend: (.+?)\.(\s|$)", line)
        if m:
            tagged.setdefault(m.group(1), f"{source.relative_to(root)}:{number}")

faults = [f"{where}: '{title}' is not on docs/FAITHFULNESS.md" for title, where in tagged.items()
          if title not in listed]
faults += [f"docs/FAITHFULNESS.md: '{title}' is tagged nowhere in src/" for title in sorted(listed)
           if title not in tagged]
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)

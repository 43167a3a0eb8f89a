# The reference of the Python package, from its docstrings:
#   sphinx-build -W -b html doc/python-reference OUT
# with the package importable (PYTHONPATH=python) and the library it loads
# (VELLINEUTILS_LIBRARY); scripts/api-reference sets both.
project = "vellineutils"
extensions = ["sphinx.ext.autodoc", "sphinx.ext.coverage"]
autodoc_default_options = {"members": True, "undoc-members": True, "show-inheritance": True}
autodoc_member_order = "bysource"
coverage_show_missing_items = True
html_theme = "alabaster"


def _literal_c_names(app, what, name, obj, options, lines):
    """The docstrings are plain text: a word that ends with an underscore,
    such as the C names VU_ERROR_, would read as a link in
    reStructuredText, so it is shown as a literal."""
    import re
    for index, line in enumerate(lines):
        lines[index] = re.sub(r"(?<![`\w])(\w+_)(?![`\w])", r"``\1``", line)


def setup(app):
    app.connect("autodoc-process-docstring", _literal_c_names)

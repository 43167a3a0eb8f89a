"""VellineUtils for Python: the field dictionary, the partial-update list,
value validation, insert decoding and encoding, page row updates and page row
sanitizing of the VellineUtils library, through its C interface (ctypes, and
cffi's ABI mode for the per-value calls where cffi is installed).

Its classes, by what they serve:

- the market data files: Dictionary (from dictionary()), its Field records
  and FieldType; PartialList (from partial_list());
- validation: Verdict, what validate() and validate_many() return;
- reading messages: Parser (a feed's control bytes), Decoder (a stream fed
  in chunks), and what decoding gives: Message, DecodedField, Position,
  DecodeError;
- checking inserts: Checker, CheckResult, CheckedStream, Problem,
  ProblemKind;
- writing: Encoder, PageUpdate (from page_update()), SanitizedText and
  SanitizedBytes (from sanitize());
- images of what subscribers see: PageImage, RecordImage, RecordField,
  Applied;
- errors: VellineError and its ArgumentError, ConversionError,
  ConfigurationFileError, DictionaryFileError, MissingFileError,
  EncoderRefusal and ClosedError, with the codes Status and Refusal.

Text arguments take ``str`` (passed as UTF-8; validation: its characters) or
bytes-like objects (``bytes``, ``bytearray``, ``memoryview``), and nothing
else: anything else is a TypeError naming the parameter. Integers are taken
through ``operator.index`` and range-checked (ValueError). Names and
identifiers come back as ``str`` decoded from UTF-8 with
``surrogateescape``, so that any byte survives a round trip; values and data
as ``bytes``.

Every exception of the package derives from :class:`VellineError`; those
for bad values derive from ValueError too, a market data file that cannot
be read from OSError (a missing one from FileNotFoundError). An exception
raised in a callback that the library runs (a notifier, a clock, a
``field_name`` lookup, a log handler) is raised by the call that ran it,
once the library has returned.

The library logs through ``logging.getLogger("vellineutils")``, which has a
NullHandler: nothing reaches standard error unless the application
configures logging. Its level is WARNING: the library's debug lines pass
only after :func:`set_log_level` asks for them. :func:`validate` and
:func:`validate_many` log nothing unless given ``log=True``: their verdicts
carry the explanations.

Objects over native handles (Parser, Encoder, Decoder, Checker, PageImage,
RecordImage) have ``close()`` and
are context managers; the dictionary and the partial-update list are the
process's own and raise ClosedError once destroyed.

The library's threading rules apply: lookups, parsers, separate decoders and
encoders, validation, sanitizing and logging may run on several threads;
:func:`setup`, :func:`use_custom_file_names`, the first use and every
destruction of the dictionary and the partial-update list, re-reading,
notifier changes and :func:`set_calendar_clock` run while no other thread uses
the library.
"""

from ._native import VERSION as __version__
from ._errors import (ArgumentError, ClosedError, ConfigurationFileError, ConversionError,
                      DictionaryFileError, EncoderRefusal, MissingFileError, Refusal, Status,
                      VellineError)
from ._support import route_logging, set_calendar_clock, set_log_level
from ._config import (Dictionary, Field, FieldType, PartialList, destroy_dictionary,
                      destroy_partial_list, dictionary, partial_list, setup,
                      use_custom_file_names)
from ._validation import Verdict, validate, validate_many
from ._feed import DecodedField, DecodeError, Decoder, Message, Parser, Position, decode
from ._check import (MOST_KEPT_PROBLEMS, CheckedStream, CheckResult, Checker, Problem,
                     ProblemKind, check, check_many)
from ._image import Applied, PageImage, RecordField, RecordImage
from ._encode import Encoder, PageUpdate, SanitizedBytes, SanitizedText, page_update, sanitize

__all__ = [
    "__version__",
    "VellineError", "ArgumentError", "ConversionError", "DictionaryFileError",
    "ConfigurationFileError", "MissingFileError", "EncoderRefusal", "ClosedError", "Status", "Refusal",
    "route_logging", "set_calendar_clock", "set_log_level",
    "setup", "use_custom_file_names", "FieldType", "Field", "Dictionary", "dictionary",
    "destroy_dictionary", "PartialList", "partial_list", "destroy_partial_list",
    "Verdict", "validate", "validate_many",
    "Parser", "Position", "DecodedField", "DecodeError", "Message", "Decoder", "decode",
    "Checker", "CheckResult", "CheckedStream", "Problem", "ProblemKind", "check", "check_many",
    "MOST_KEPT_PROBLEMS",
    "Applied", "PageImage", "RecordField", "RecordImage",
    "Encoder", "PageUpdate", "page_update", "SanitizedText", "SanitizedBytes", "sanitize",
]

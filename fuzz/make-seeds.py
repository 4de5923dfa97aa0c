#!/usr/bin/env python3
"""Writes the seeds and dictionaries of the fuzz targets from the sources and the tests:
the JSON keys each record maps, the JSON bodies and XML texts the tests read, the element
and attribute names the XML readers look for. Run from the repository's root; it rewrites
fuzz/seeds/<target>/ and fuzz/dict/<target>.dict for the targets it knows."""

import base64
import glob
import hashlib
import json
import os
import re
import struct
import zlib

root = os.getcwd()


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def write_seed(target, data):
    folder = os.path.join("fuzz", "seeds", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def write_dict(target, words):
    os.makedirs(os.path.join("fuzz", "dict"), exist_ok=True)
    lines = []
    for word in sorted(set(words)):
        raw = word.encode("utf-8", "surrogatepass") if any(ord(c) > 255 for c in word) else word.encode("latin-1")
        escaped = "".join(chr(b) if 32 <= b < 127 and chr(b) not in '"\\' else "\\x%02x" % b for b in raw)
        if escaped:
            lines.append('"%s"' % escaped)
    with open(os.path.join("fuzz", "dict", target + ".dict"), "w") as f:
        f.write("\n".join(lines) + "\n")


def raw_strings(paths):
    """The raw string literals R"(...)" and R"x(...)x" of the files."""
    found = []
    for path in paths:
        for match in re.finditer(r'R"(\w*)\((.*?)\)\1"', read(path), re.S):
            found.append(match.group(2))
    return found


def clear(target):
    folder = os.path.join("fuzz", "seeds", target)
    for path in glob.glob(os.path.join(folder, "*")):
        os.remove(path)


# ---- Records: the keys each record maps, and the reply list's order ----------------------
record_sources = glob.glob("src/records/*.cpp") + glob.glob("src/records/*.h")
keys_of = {}
for path in record_sources:
    text = read(path)
    for match in re.finditer(r"void\s+(\w+)::mapping\(JsonMap& map\)\s*\{(.*?)\n\}", text, re.S):
        keys_of.setdefault(match.group(1), set()).update(re.findall(r'map\("([^"]+)"', match.group(2)))
    for match in re.finditer(r"class\s+(\w+)\s*:\s*public\s+\w+.*?void mapping\(JsonMap& map\) override\s*\{(.*?)\n    \}",
                             text, re.S):
        keys_of.setdefault(match.group(1), set()).update(re.findall(r'map\("([^"]+)"', match.group(2)))
list_of = {}
for path in record_sources:
    for alias, element in re.findall(r"using (\w+) = ODataListResponse<(\w+)>", read(path)):
        list_of[alias] = element

types_text = read("src/records/ReplyRecordTypes.h")
types_block = types_text[types_text.index("using ReplyRecordTypes"):]
reply_types = re.findall(r"^\s+([\w:]+),?$", types_block, re.M)

all_keys = set()
for keys in keys_of.values():
    all_keys |= keys


def sample(keys):
    values = ["1", 1, 1.5, True, None, "2026-03-05T10:20:30", "0f6c1b0e-0000-4000-8000-000000000001", [], {}]
    return {key: values[i % len(values)] for i, key in enumerate(sorted(keys))}


test_json = []
for text in raw_strings(glob.glob("tests/records/*.cpp") + glob.glob("tests/backoffice/*.cpp")):
    try:
        value = json.loads(text)
    except ValueError:
        continue
    if isinstance(value, dict):
        test_json.append(value)

clear("reply_records")
for index, name in enumerate(reply_types):
    short = name.split("::")[-1]
    element = list_of.get(short)
    keys = keys_of.get(element or short, set())
    body = {"odata.metadata": "x", "value": [sample(keys)]} if element else sample(keys)
    write_seed("reply_records", bytes([index]) + json.dumps(body).encode())
    # The test bodies that share most keys with the record.
    scored = []
    for candidate in test_json:
        inner = candidate.get("value")
        top = set(candidate)
        if isinstance(inner, list) and inner and isinstance(inner[0], dict):
            top |= set(inner[0])
        overlap = len(top & keys)
        if overlap >= 2:
            scored.append((overlap, json.dumps(candidate)))
    for _, text in sorted(scored, reverse=True)[:3]:
        write_seed("reply_records", bytes([index]) + text.encode())
write_dict("reply_records", list(all_keys) + ["value", "odata.metadata", "null", "true", "false", "\\u0000", "1e999",
                                             "-0", "9223372036854775808", "\\ud800", "[]", "{}"])

# ---- Prescriptions -----------------------------------------------------------------------
clear("prescription_texts")
clinical_keys = keys_of.get("ClinicalStatus", set())
for text in raw_strings(["tests/records/ClinicalStatusTests.cpp"]):
    try:
        json.loads(text)
        write_seed("prescription_texts", b"\0" + text.encode())
    except ValueError:
        pass
write_seed("prescription_texts", b"\0" + json.dumps(sample(clinical_keys)).encode())
for far, other, addition in [("+1.25", "+3.00", "1.75"), ("Plano", "-0.50", ""), ("-2.00", "+0.25", "2.25"),
                             ("1e3", "0.1", "-0.5")]:
    write_seed("prescription_texts", "\1%s\n%s\n%s" % (far, other, addition))
write_dict("prescription_texts", list(clinical_keys) + ["Plano", "+", "-", ".", "e", "0.25", "\n"])

# ---- Single values -----------------------------------------------------------------------
clear("value_texts")
for text in ["12.50", "12.\n5", ".55", "-0.001", "1e308", "9223372036854775807\n1", "2026-03-05T10:20:30",
             "2026-02-30T25:61:61", "3.2.1045", "v1", "1.0\n", "+\n-"]:
    write_seed("value_texts", text)
write_dict("value_texts", ["+", "-", ".", "e", "E", "inf", "nan", "0x", "T", ":", "\n", "2026-", "9999999999999999"])

# ---- Lens supplier's SOAP replies --------------------------------------------------------
clear("lens_order_replies")
# The complete item of the reader's tests, in the supplier's envelope.
lens_test = read("tests/records/LensOrderTests.cpp")
lens_elements = re.findall(r'\{"(\w+)", "([^"]*)"\}', lens_test)
lens_item = "<item>" + "".join("<%s>%s</%s>" % (n, v, n) if v else "<%s/>" % n for n, v in lens_elements) + "</item>"
lens_envelope = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">'
                 '<soap:Body><ns:trackAndTraceResponse xmlns:ns="urn:SilentOrder"><list>%s</list>'
                 '</ns:trackAndTraceResponse></soap:Body></soap:Envelope>')
write_seed("lens_order_replies", lens_envelope % lens_item)
write_seed("lens_order_replies", lens_envelope % (lens_item * 2))
write_seed("lens_order_replies", lens_envelope % "<item><orderNumber>1</orderNumber></item>")
lens_source = read("src/records/LensOrder.cpp")
lens_names = set(re.findall(r'"([A-Za-z_0-9]+)"', lens_source)) | {n for n, _ in lens_elements} | {"item"}
write_dict("lens_order_replies", ["<%s>" % n for n in lens_names] + ["</%s>" % n for n in lens_names] +
           ["<?xml version=\"1.0\"?>", "<!DOCTYPE", "<![CDATA[", "]]>", "&amp;", "&#", "xmlns:", "soap:Envelope",
            "soap:Body"])

# ---- XML fiscal printer's replies --------------------------------------------------------
clear("fiscal_replies")
for text in raw_strings(["tests/printing/FiscalReplyTests.cpp"]):
    if "<" in text:
        write_seed("fiscal_replies", text)
fiscal_test = read("tests/printing/FiscalReplyTests.cpp")
write_seed("fiscal_replies",
           '<?xml version="1.0" encoding="utf-8"?>\r\n<soapenv:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'
           '\r\n  <soapenv:Body>\r\n    <response success="true" code="" status="2">\r\n      <addInfo>\r\n'
           '        <elementList>lastCommand,printerStatus,fiscalReceiptNumber,fiscalReceiptAmount,fiscalReceiptDate,'
           'fiscalReceiptTime,zRepNumber</elementList>\r\n        <lastCommand>74</lastCommand>\r\n'
           '        <printerStatus>20110</printerStatus>\r\n        <fiscalReceiptNumber>12</fiscalReceiptNumber>\r\n'
           '        <fiscalReceiptAmount>1,00</fiscalReceiptAmount>\r\n        <fiscalReceiptDate>15/3/2024</fiscalReceiptDate>\r\n'
           '        <fiscalReceiptTime>10:30</fiscalReceiptTime>\r\n        <zRepNumber>0017</zRepNumber>\r\n'
           '      </addInfo>\r\n    </response>\r\n  </soapenv:Body>\r\n</soapenv:Envelope>\r\n')
write_seed("fiscal_replies",
           '<soapenv:Envelope xmlns:soapenv="x"><soapenv:Body><response success="false" code="EPTR_REC_EMPTY" status="0">'
           '<addInfo><fpStatus>00110</fpStatus><zRepNumber>1</zRepNumber></addInfo></response></soapenv:Body></soapenv:Envelope>')
write_seed("fiscal_replies",
           '<?xml version="1.0" encoding="utf-8"?><soapenv:Envelope><soapenv:Body><response success="true" code="" '
           'status="2"><addInfo><elementList>lastCommand,printerStatus,fiscalReceiptNumber</elementList>'
           '<lastCommand>74</lastCommand><printerStatus>20110</printerStatus><fiscalReceiptNumber>12'
           '</fiscalReceiptNumber><zRepNumber>7</zRepNumber></addInfo></response></soapenv:Body></soapenv:Envelope>')
fiscal_source = read("src/printing/epson-fiscal/FiscalReply.cpp")
fiscal_names = set(re.findall(r'"([A-Za-z_]{3,})"', fiscal_source)) | set(re.findall(r"<(\w+)>", fiscal_test)) | {"response", "addInfo", "success", "code",
                                                                      "status", "elementList", "fpStatus"}
write_dict("fiscal_replies", ["<%s>" % n for n in fiscal_names] + ["</%s>" % n for n in fiscal_names] +
           ['%s="' % n for n in fiscal_names] + ["true", "false", "<!DOCTYPE", "&#", "<![CDATA["])

# ---- DNS-SD answers ----------------------------------------------------------------------
def dns_name(name):
    out = b""
    for label in name.split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def dns_record(name, rtype, data):
    return dns_name(name) + struct.pack(">HHIH", rtype, 1, 120, len(data)) + data


clear("dns_answers")
service = "_pdl-datastream._tcp.local"
instance = "TM-m30 Till." + service
answers = [
    dns_record(service, 12, dns_name(instance)),
    dns_record(instance, 33, struct.pack(">HHH", 0, 0, 9100) + dns_name("tm-m30.local")),
    dns_record(instance, 16, b"\x0aty=TM-m30\x08note=pos"),
    dns_record("tm-m30.local", 1, bytes([192, 168, 1, 20])),
    dns_record("tm-m30.local", 28, bytes(16)),
]
write_seed("dns_answers", struct.pack(">HHHHHH", 0, 0x8400, 0, len(answers), 0, 0) + b"".join(answers))
write_seed("dns_answers", struct.pack(">HHHHHH", 0, 0, 1, 0, 0, 0) + dns_name(service) + struct.pack(">HH", 12, 1))
# A name pointer to the header: compression that loops.
write_seed("dns_answers", struct.pack(">HHHHHH", 0, 0x8400, 0, 1, 0, 0) + b"\xc0\x0c" + struct.pack(">HHIH", 12, 1, 1, 2)
           + b"\xc0\x0c")
write_dict("dns_answers", ["\xc0\x0c", "\x00\x0c\x00\x01", "\x00\x21\x00\x01", "\x00\x10\x00\x01", "\x00\x01\x00\x01",
                           "\x05local\x00", "\x04_tcp", "\x0f_pdl-datastream"])

# ---- Camera frames: the test pictures' pixels, at a size the target takes ----------------
def png_gray(path):
    """The grey levels of a palette or grey PNG of 8 bits or fewer per pixel, row by row."""
    data = open(path, "rb").read()
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"PLTE":
            palette = [sum(chunk[i:i + 3]) // 3 for i in range(0, len(chunk), 3)]
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - 1] if i else 0
            up = previous[i]
            corner = previous[i - 1] if i else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                nearest = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                row[i] = (row[i] + nearest) & 255
        previous = row
        values = []
        for x in range(width):
            bit = x * depth
            value = (row[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
            values.append(palette[value] if palette else value * 255 // ((1 << depth) - 1))
        rows.append(values)
    return rows


clear("camera_frames")
# Odd first byte: a camera's frame, written as a message and read back.
code_bits = {"ean8": 0, "ean13": 1, "pdf417": 2, "code39": 3, "code128": 4, "upce": 5, "code93": 6, "qr-utf8": 7}
for path in sorted(glob.glob("tests/platform/codes/*.png")):
    name = os.path.splitext(os.path.basename(path))[0]
    rows = png_gray(path)
    step = max(1, (max(len(rows), len(rows[0])) + 254) // 255)
    rows = [row[::step] for row in rows[::step]]
    pixels = bytes(v for row in rows for v in row)
    # Grey, 8 bits a pixel (the third format), looking for its own kind of code.
    write_seed("camera_frames", bytes([1, 1, len(rows[0]), 1, len(rows), 2, 1 << code_bits.get(name, 7)]) + pixels)
write_seed("camera_frames", bytes([1, 1, 64, 1, 64, 0, 0xff]) + bytes(64 * 64 * 4))
write_seed("camera_frames", bytes([1, 1, 31, 1, 9, 4, 0x80]) + bytes(range(256)))


# Even first byte: the code reader process's input, messages one after another (each also read
# as an answer). A message: 4-byte big-endian length, kind ('F' frame, 'C' codes), version 1.
def message(body):
    return struct.pack(">I", len(body)) + body


def frame_message(width, height, fmt, bytes_per_line, types, pixels):
    return message(b"F\x01" + struct.pack(">IIBIB", width, height, fmt, bytes_per_line, types) + pixels)


def codes_message(codes):
    body = b"C\x01" + bytes([len(codes)])
    for kind, text in codes:
        raw = b"" if text is None else text.encode("utf-8")
        body += bytes([kind, 0 if text is None else 1]) + struct.pack(">I", len(raw)) + raw
    return message(body)


grey8, rgb32, rgb888 = 24, 4, 13  # QImage::Format values
write_seed("camera_frames", b"\0" + frame_message(5, 3, grey8, 8, 0x80, bytes(range(24)))
           + frame_message(2, 2, rgb32, 8, 0xff, bytes(range(7, 23))))
write_seed("camera_frames", b"\0" + frame_message(3, 2, rgb888, 12, 0x02, bytes([9, 200, 3]) * 8))
write_seed("camera_frames", b"\0" + codes_message([(1, "5901234123457"), (7, None), (2, "Caff\u00e8 \u2713")]))
write_seed("camera_frames", b"\0" + codes_message([]) + codes_message([(0, "96385074")]))
write_dict("camera_frames", ["F\x01", "C\x01", "\x00\x00\x00\x10", "\x00\x00\x20\x00", "\xff\xff\xff\xff"])

# ---- Settings file -----------------------------------------------------------------------
clear("settings_file")
write_seed("settings_file", "[General]\nST_STOREID=12\nST_CASHREGISTER=3\nST_LOGGEDINUSERID=0f6c1b0e-0000-4000-8000-000000000001\n")
write_seed("settings_file", "[General]\nST_STOREID=@Invalid()\nST_CASHREGISTER=\"1,2\"\nST_LANGUAGE=@Variant(\\0\\0\\0\\x7f\\0\\0)\n")
write_dict("settings_file", ["[General]", "ST_STOREID=", "ST_CASHREGISTER=", "ST_LOGGEDINUSERID=", "@Variant(",
                             "@ByteArray(", "@Invalid()", "\\x", "\\0", "\"", ",", "%", "\n"])

# ---- Pending-sales journal ---------------------------------------------------------------
clear("pending_sales")
journal_source = read("src/sale/PendingSalesJournal.cpp") + read("src/sale/CartSnapshot.cpp")
journal_keys = set(re.findall(r'QStringLiteral\("([A-Za-z]+)"\)', journal_source)) | \
    set(re.findall(r'QLatin1String(?:View)?\("([A-Za-z]+)"\)', journal_source))
for text in raw_strings(glob.glob("tests/sale/*Journal*.cpp") + glob.glob("tests/sale/*Pending*.cpp")):
    try:
        if isinstance(json.loads(text), dict):
            write_seed("pending_sales", text)
    except ValueError:
        pass
sale_keys = keys_of.get("PromoShoppingCart", set()) | keys_of.get("SaleEntry", set()) | keys_of.get("CartEntry", set())
write_seed("pending_sales", json.dumps({"kind": "cart", "paidAt": "2026-03-05T10:20:30", "paidDay": "2026-03-05",
                                        "sendDays": ["2026-03-05"], "receiptNumbersRecorded": False,
                                        "record": sample(keys_of.get("PromoShoppingCart", set())),
                                        "cart": sample(keys_of.get("CartEntry", set())),
                                        "sale": sample(keys_of.get("SaleEntry", set()))}))
write_seed("pending_sales", json.dumps({"kind": "cart", "paidDay": "2026-03-05", "receiptNumbersRecorded": "yes",
                                        "record": {"ReceiptFiscalNumber": 12}}))
write_dict("pending_sales", list(journal_keys | sale_keys) + ["null", "true", "false", "{}", "[]", "2026-03-05T10:20:30"])

# ---- Place predictions -------------------------------------------------------------------
clear("place_predictions")
for text in raw_strings(["tests/records/PlaceRecordsTests.cpp", "tests/backoffice/PlacePredictionsTests.cpp"]):
    try:
        if isinstance(json.loads(text), dict):
            write_seed("place_predictions", text)
    except ValueError:
        pass
write_seed("place_predictions", json.dumps({"status": "OK", "results": [
    {"place_id": "ChIJ1", "formatted_address": "Via Roma, 12, 20121 Milano MI, Italy",
     "address_components": [{"long_name": "Milano", "short_name": "MI", "types": ["locality"]}],
     "geometry": {"location": {"lat": 45.46, "lng": 9.19}}}]}))
place_keys = set()
for name in ("GoogleAddress", "GoogleAddressContent"):
    place_keys |= keys_of.get(name, set())
for name, keys in keys_of.items():
    if name.startswith("Google") or name.startswith("Address") or name.startswith("Geometry") or name.startswith("Location"):
        place_keys |= keys
write_dict("place_predictions", list(place_keys) + ["OK", "ZERO_RESULTS", ", ", "null", "[]", "{}"])

# ---- HTTP replies ------------------------------------------------------------------------
clear("http_replies")


def http(status, body, headers=()):
    head = "HTTP/1.1 %s\r\n" % status + "".join("%s: %s\r\n" % h for h in headers)
    return (head + "Content-Length: %d\r\n\r\n" % len(body.encode())).encode() + body.encode()


printer_answer = ('<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'
                  '<s:Body><response success="%s" code="%s" status="%s" battery="0" '
                  'xmlns="http://www.epson-pos.com/schemas/2011/03/epos-print"/></s:Body></s:Envelope>')
write_seed("http_replies", b"\0" + http("200 OK", '{"value":[]}', [("Content-Type", "application/json")]))
write_seed("http_replies", b"\0" + http("404 Not Found", "no", [("Content-Type", "text/plain")]))
write_seed("http_replies", b"\0" + b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{}  \r\n0\r\n\r\n")
write_seed("http_replies", b"\0" + http("200 OK", "x" * 5000))
# The receipt printer: \1 a print, \3 its status request.
for road in (b"\1", b"\3"):
    write_seed("http_replies", road + http("200 OK", printer_answer % ("true", "", "251658262"),
                                           [("Content-Type", "text/xml; charset=utf-8")]))
    write_seed("http_replies", road + http("200 OK", printer_answer % ("false", "EPTR_COVER_OPEN", "8")))
write_dict("http_replies", ["HTTP/1.1 ", "HTTP/1.0 ", "200 OK", "\r\n", "\r\n\r\n", "Content-Length: ",
                            "Transfer-Encoding: chunked", "Content-Encoding: gzip", "Content-Type: ", "Connection: close",
                            "Location: ", "<response", "success=\"true\"", "code=\"", "status=\"", "EPTR_REC_EMPTY",
                            "EX_TIMEOUT", "DeviceNotFound"])

# ---- Pictures and documents --------------------------------------------------------------
clear("pictures")
clear("documents")
small_pdf = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
             b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 60 60]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
for path in sorted(glob.glob("tests/platform/codes/*.png"))[:3]:
    png = open(path, "rb").read()
    write_seed("pictures", b"\0" + png)
    write_seed("documents", b"Prescription.png\n" + base64.b64encode(png))
write_seed("pictures", b"\1\xff\xff\x00\x00")   # 65536 x 1
write_seed("pictures", b"\1\x00\x00\x00\x31")   # 1 x 50
write_seed("pictures", b"\1\x01\x00\x01\x00")
write_seed("documents", b"Invoice.pdf\n" + base64.b64encode(small_pdf))
write_seed("documents", b"Scan.tiff\nSUkqAAgAAAA=")
write_seed("documents", b"Sheet.xls\nAAAA")
write_dict("documents", [".pdf", ".png", ".jpg", ".jpeg", ".tif", ".tiff", ".rtf", ".xls", "\n", "=", "==",
                         base64.b64encode(b"%PDF-1.").decode(), base64.b64encode(b"\x89PNG\r\n\x1a\n").decode(),
                         base64.b64encode(b"\xff\xd8\xff").decode(), "SUkqAA", "TU0AKg"])
write_dict("pictures", ["\x89PNG\r\n\x1a\n", "IHDR", "IDAT", "IEND", "PLTE", "\xff\xd8\xff\xe0", "\xff\xd9", "Exif\0\0",
                        "GIF89a", "BM", "RIFF", "WEBPVP8 ", "II*\0", "MM\0*"])

# ---- Scanned codes -----------------------------------------------------------------------
clear("scanned_codes")
for code in ["8001234567890", "2900000000056", "MON0003", "SCONTO10-001", "RSSMRA70A01H501U", "12345",
             "0f6c1b0e-0000-4000-8000-000000000001", "O'Brien & Co #1", "a=b&c=d", "\u00df\u00e8\u20ac"]:
    write_seed("scanned_codes", code)
write_dict("scanned_codes", ["'", "''", "&", "=", "#", "%", "%26", "+", "?", "/", " ", "\\u0000", "-", "\u00ad",
                             "\ufeff", "\ud7ff"])

# ---- E-invoicing QR codes ----------------------------------------------------------------
clear("einvoice_qr")
ei_company = {"anag": {"cf": "01234567890", "denom": "OTTICA DEL LAGO SRL",
                       "domFisc": {"cap": "22100", "com": "COMO", "ind": "VIA DEI MILLE 12", "naz": "IT", "prov": "CO"},
                       "naz": "IT", "piva": "IT01234567890"},
              "dtGenQr": "20260310", "SDI": {"cod": "M5UXCR1", "pec": "fatture@pec.example"}}
write_seed("einvoice_qr", json.dumps(ei_company, separators=(",", ":")))
write_seed("einvoice_qr", json.dumps(ei_company, ensure_ascii=False).replace("VIA DEI MILLE 12", "  CORSO\u00e8 \\u0000 7 "))
write_seed("einvoice_qr", json.dumps(dict(ei_company, SDI={"cod": "0000000", "pec": None})))
write_seed("einvoice_qr", '{"anag":{"cf":"","denom":"","naz":"","piva":""},"dtGenQr":"","SDI":{"cod":"","pec":""}}')
write_seed("einvoice_qr", "BEGIN:VCARD")
ei_keys = set(re.findall(r'"([A-Za-z]+)", ', read("src/customers/EIContact.cpp"))) | \
    {"anag", "cf", "denom", "domFisc", "cap", "com", "ind", "naz", "prov", "piva", "dtGenQr", "SDI", "cod", "pec"}
write_dict("einvoice_qr", ['"%s":' % k for k in ei_keys] + ["{", "}", "null", "true", "1e999", '""', "\\u0000",
                                                            "\\ud800", "\\\"", " ", "[]"])

# ---- Calendar file -----------------------------------------------------------------------
clear("calendar_file")
calendar_event = ("BEGIN:VEVENT\r\nUID:E1\r\nDTSTAMP:20260310T090000Z\r\nDTSTART:20260312T090000Z\r\n"
                  "DTEND:20260312T093000Z\r\nSUMMARY:Visita\\; controllo\\, lenti\\\\nuove xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n"
                  " xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\nLOCATION:Negozio\r\nDESCRIPTION:riga uno\\nriga due\r\n"
                  "X-BREVAN-ALLDAY:TRUE\r\nX-BREVAN-CALENDAR:C1\r\nEND:VEVENT\r\n")
calendar_head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Brevan//Calendar//EN\r\nX-BREVAN-CALENDAR-DEF:C1;local;Brevan\r\n"
write_seed("calendar_file", calendar_head + calendar_event + "END:VCALENDAR\r\n")
write_seed("calendar_file", calendar_head + calendar_event * 3 + "END:VCALENDAR\r\n")
write_seed("calendar_file", "BEGIN:VCALENDAR\nX-BREVAN-CALENDAR-DEF:a\\;b;lo\\,cal;T\\\\\nBEGIN:VEVENT\nUID;X=1:E2\n"
                            "DTSTART:99991231T235959Z\nDTEND:20260230T250000Z\nRRULE:FREQ=DAILY;COUNT=999999999\n"
                            "X-BREVAN-CALENDAR:a;b\nEND:VEVENT\n")
write_seed("calendar_file", calendar_head + calendar_event[:120])
write_dict("calendar_file", ["BEGIN:VCALENDAR", "END:VCALENDAR", "BEGIN:VEVENT", "END:VEVENT", "UID:", "DTSTAMP:",
                             "DTSTART:", "DTEND:", "SUMMARY:", "LOCATION:", "DESCRIPTION:", "X-BREVAN-ALLDAY:TRUE",
                             "X-BREVAN-CALENDAR:", "X-BREVAN-CALENDAR-DEF:", "RRULE:FREQ=WEEKLY;COUNT=", "\r\n", "\r\n ",
                             "\\n", "\\;", "\\,", "\\\\", ";", "T000000Z", "20260312T090000Z", "VALUE=DATE:"])

# ---- Lens supplier's client: login and track-and-trace replies -----------------------------
clear("lens_supplier_replies")
supplier_head = ('<?xml version="1.0" encoding="UTF-8"?>\n<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope" '
                 'xmlns:ns1="urn:SilentOrder"><env:Body>')
supplier_tail = "</env:Body></env:Envelope>"
write_seed("lens_supplier_replies", supplier_head + "<ns1:loginResponse><sessionIdent>S-1&amp;2</sessionIdent>"
           "</ns1:loginResponse>" + supplier_tail)
write_seed("lens_supplier_replies", supplier_head + "<ns1:getTrackAndTraceListResponse><getTrackAndTraceListResult><list>"
           + lens_item + "<other/>" + lens_item + "</list></getTrackAndTraceListResult></ns1:getTrackAndTraceListResponse>"
           + supplier_tail)
write_seed("lens_supplier_replies",
           '<?xml version="1.0"?><env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"><env:Body><env:Fault>'
           '<env:Code><env:Value>env:Sender</env:Value></env:Code><env:Reason><env:Text xml:lang="en">Invalid login</env:Text>'
           '</env:Reason></env:Fault></env:Body></env:Envelope>')
write_seed("lens_supplier_replies", '<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e "Z">]><env:Envelope><env:Body>'
           '<ns1:loginResponse><sessionIdent>&e;</sessionIdent></ns1:loginResponse></env:Body></env:Envelope>')
write_seed("lens_supplier_replies", "<html>busy")
supplier_names = lens_names | {"env:Envelope", "env:Body", "ns1:loginResponse", "sessionIdent", "env:Fault",
                               "ns1:getTrackAndTraceListResponse", "getTrackAndTraceListResult", "list"}
write_dict("lens_supplier_replies", ["<%s>" % n for n in supplier_names] + ["</%s>" % n for n in supplier_names] +
           ["<?xml version=\"1.0\"?>", "<!DOCTYPE", "<!ENTITY", "<![CDATA[", "]]>", "&amp;", "&#", "xmlns:env=\"",
            "xmlns:ns1=\"urn:SilentOrder\"", "/>"])

# ---- HTTP replies fed directly -----------------------------------------------------------
clear("http_handling")
# First byte: bits 0-1 the reader (0 GET, 1 POST, 2 the receipt printer's answer), bits 2-3 the
# ending (0 whole, 1 dropped, 2 not found, 3 silent), bits 4-7 the body's piece size (2^n).
head_of = lambda status, headers: ("%s\r\n" % status + "".join("%s: %s\r\n" % h for h in headers) + "\r\n").encode()
write_seed("http_handling", bytes([0x80]) + head_of("200 OK", [("Content-Type", "application/json"),
                                                               ("Content-Length", "12")]) + b'{"value":[]}')
write_seed("http_handling", bytes([0x01 | 0x40]) + head_of("201 Created", [("Location", "/x")]) + b"{}")
write_seed("http_handling", bytes([0x08]) + head_of("404 Not Found", [("Content-Type", "text/plain")]) + b"no")
write_seed("http_handling", bytes([0x04 | 0x30]) + head_of("200 OK", []) + b"half of it")
write_seed("http_handling", bytes([0x0c]) + head_of("200 OK", [("Content-Length", "100")]) + b"x")
write_seed("http_handling", bytes([0x1c]) + head_of("200 OK", []) + b"x")
write_seed("http_handling", bytes([0xc0]) + head_of("200 OK", [("Content-Length", "5000")]) + b"x" * 5000)
write_seed("http_handling", bytes([0xc0]) + head_of("200 OK", []) + b"x" * 5000)
write_seed("http_handling", bytes([0x00]) + head_of("500 Internal Server Error", [("Content-Length", "-1")]))
write_seed("http_handling", b"\2" + (printer_answer % ("true", "", "251658262")).encode())
write_seed("http_handling", b"\2" + (printer_answer % ("false", "EPTR_COVER_OPEN", "8")).encode())
write_seed("http_handling", b"\3" + (printer_answer % ("false", "EX_TIMEOUT", "4294967296")).encode())
write_dict("http_handling", ["200 OK", "404 Not Found", "\r\n", "\r\n\r\n", "Content-Length: ", "Content-Type: ",
                             "Location: ", "Transfer-Encoding: chunked", "<response", "success=\"true\"", "code=\"",
                             "status=\"", "EPTR_REC_EMPTY", "EX_TIMEOUT", "DeviceNotFound", "4294967295", "<!DOCTYPE",
                             "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\""])

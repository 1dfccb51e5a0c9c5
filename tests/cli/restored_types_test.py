#!/usr/bin/env python3
"""Files made by the tools people make them with, run through sealdrop-cli: each is encrypted
into the compatible container, which keeps no name, then decrypted, and must come back byte for
byte under its stem with the extension its content calls for.

The tools are Debian's (tools/install-deps.sh installs them): ImageMagick, ffmpeg, librsvg,
sqlite3, 7z, tar, bzip2, xz and zstd; the office documents and e-books are written with
Python's zipfile under their formats' real part names, the gzip file with Python's gzip."""

import gzip
import io
import shutil
import subprocess
import zipfile
from pathlib import Path

from cli_support import Scratch, cli, main

# Debian's programs: a `convert` earlier on PATH may be another program of that name.
SYSTEM_PATH = "/usr/bin:/bin"


def tool(name: str) -> str:
    found = shutil.which(name, path=SYSTEM_PATH)
    if found is None:
        raise AssertionError(f"{name} is missing: run tools/install-deps.sh")
    return found


def run(*command, cwd: Path):
    subprocess.run([tool(command[0]), *map(str, command[1:])], cwd=cwd, check=True,
                   capture_output=True, timeout=120)


def ffmpeg(source: str, *encoding: str):
    """A maker for a short clip of lavfi's test picture or tone, encoded as asked."""
    def make(path: Path):
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, *encoding, path.name,
            cwd=path.parent)
    return make


TONE = "sine=frequency=440:duration=0.3"
PICTURE = "testsrc=size=64x48:rate=5:duration=0.4"


def imagemagick(*options: str):
    def make(path: Path):
        run("convert", "-size", "32x32", "gradient:red-blue", *options, path.name, cwd=path.parent)
    return make


def text(content: str):
    def make(path: Path):
        path.write_text(content, encoding="utf-8")
    return make


# Meeting notes in Chinese, long enough that the sniffing's 256-byte text probe ends inside a
# three-byte character.
MEETING_NOTES = "#会议记录\n" + "今天讨论了文件加密工具的发布计划和测试安排。\n" * 20


def cut_by_the_probe(content: str) -> bool:
    try:
        content.encode()[:256].decode()
    except UnicodeDecodeError:
        return True
    return False


assert cut_by_the_probe(MEETING_NOTES)
README_ZH = "# 说明\n\n本工具用密码加密和解密文件。\n\n- 选择文件\n- 输入密码\n"

HTML = ("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
        "<title>发布说明</title></head>\n<body><p>版本 0.2.0</p></body>\n</html>\n")
RTF = ("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0 SimSun;}}\n"
       "\\f0\\fs24 \\u20250?\\u35758? meeting notes\\par\n}\n")
SVG = ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">'
       '<rect width="8" height="8" fill="red"/></svg>')


def svg_by_rsvg(path: Path):
    """An SVG as librsvg's cairo writes it: an XML declaration, then the svg root."""
    source = path.with_name("drawn-" + path.name)
    source.write_text(SVG)
    with open(path, "wb") as out:
        subprocess.run([tool("rsvg-convert"), "-f", "svg", str(source)], stdout=out, check=True,
                       timeout=60)
    source.unlink()


def xml_part(root: str) -> str:
    return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<{root}/>\n'


class Unseekable(io.RawIOBase):
    """A pipe-like target: zipfile then writes each entry's sizes after its data."""

    def __init__(self, sink):
        self.sink = sink

    def writable(self):
        return True

    def write(self, data):
        return self.sink.write(data)


def zip_package(parts: list[tuple[str, str | bytes]], stream: bool = False):
    """A zip of the parts in the order given, "mimetype" stored as the formats demand."""
    def make(path: Path):
        with open(path, "wb") as raw:
            target = Unseekable(raw) if stream else raw
            with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as package:
                for name, data in parts:
                    method = zipfile.ZIP_STORED if name == "mimetype" else zipfile.ZIP_DEFLATED
                    package.writestr(name, data, compress_type=method)
    return make


def ooxml(folder: str, main: str, root: str, parts_last: bool = False, stream: bool = False):
    """An Office Open XML package. Office writes the content types first; some writers put
    the document properties first and the package parts last."""
    content_types = xml_part("Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"")
    package = [("[Content_Types].xml", content_types),
               ("_rels/.rels", xml_part("Relationships"))]
    document = [(f"{folder}/_rels/{main}.rels", xml_part("Relationships")),
                (f"{folder}/{main}", xml_part(root)),
                ("docProps/core.xml", xml_part("cp:coreProperties")),
                ("docProps/app.xml", xml_part("Properties"))]
    parts = document[2:] + document[:2] + package if parts_last else package + document
    return zip_package(parts, stream=stream)


def odf(kind: str):
    return zip_package([("mimetype", f"application/vnd.oasis.opendocument.{kind}"),
                        ("content.xml", xml_part("office:document-content")),
                        ("styles.xml", xml_part("office:document-styles")),
                        ("META-INF/manifest.xml", xml_part("manifest:manifest"))])


EPUB = zip_package([("mimetype", "application/epub+zip"),
                    ("META-INF/container.xml", xml_part("container")),
                    ("OEBPS/content.opf", xml_part("package")),
                    ("OEBPS/chapter1.xhtml", HTML)])


def zip_holding_a_docx(path: Path):
    """A plain archive whose one stored member is itself a Word document."""
    inner = path.with_name("inner-" + path.name)
    ooxml("word", "document.xml", "w:document")(inner)
    with zipfile.ZipFile(path, "w") as archive:
        archive.write(inner, "attachments/报告.docx", compress_type=zipfile.ZIP_STORED)
        archive.writestr("readme.txt", README_ZH, compress_type=zipfile.ZIP_DEFLATED)
    inner.unlink()


def archive(program: str, *options: str):
    """An archive of two small files, made by `program` with `options` then the names."""
    def make(path: Path):
        folder = path.with_name("members-" + path.stem)
        folder.mkdir()
        (folder / "会议记录.txt").write_text(MEETING_NOTES, encoding="utf-8")
        (folder / "photo.svg").write_text(SVG)
        run(program, *options, path.resolve(), "会议记录.txt", "photo.svg", cwd=folder)
        shutil.rmtree(folder)
    return make


def compressed(program: str):
    """Meeting notes compressed by `program` to its standard output."""
    def make(path: Path):
        with open(path, "wb") as out:
            subprocess.run([tool(program), "-c"], input=MEETING_NOTES.encode(), stdout=out,
                           check=True, timeout=60)
    return make


def sqlite_database(path: Path):
    run("sqlite3", path.name,
        "create table notes(title text, body text); insert into notes values('会议', '发布计划');",
        cwd=path.parent)


def gzip_file(path: Path):
    path.write_bytes(gzip.compress(MEETING_NOTES.encode()))


# stem, the name the maker writes (its extension is lost in the container), maker, restored as
CASES = [
    ("会议记录", "会议记录.txt", text(MEETING_NOTES), "txt"),
    ("readme", "readme.md", text(README_ZH), "txt"),
    ("tone", "tone.wav", ffmpeg(TONE), "wav"),
    ("clip-avi", "clip.avi", ffmpeg(PICTURE, "-c:v", "mpeg4"), "avi"),
    ("clip-mkv", "clip.mkv", ffmpeg(PICTURE, "-c:v", "ffv1"), "mkv"),
    ("clip-webm", "clip.webm", ffmpeg(PICTURE, "-c:v", "libvpx"), "webm"),
    ("clip-mov", "clip.mov", ffmpeg(PICTURE, "-c:v", "mpeg4"), "mov"),
    ("clip-mp4", "clip.mp4", ffmpeg(PICTURE, "-c:v", "mpeg4"), "mp4"),
    ("song-m4a", "song.m4a", ffmpeg(TONE, "-c:a", "aac"), "m4a"),
    ("phone-3gp", "phone.3gp", ffmpeg(TONE, "-c:a", "aac"), "3gp"),
    ("tone-flac", "tone.flac", ffmpeg(TONE), "flac"),
    ("tone-ogg", "tone.ogg", ffmpeg(TONE, "-c:a", "libvorbis"), "ogg"),
    ("tone-mp3", "tone.mp3", ffmpeg(TONE, "-c:a", "libmp3lame"), "mp3"),
    ("icon", "icon.ico", imagemagick(), "ico"),
    ("scan-ii", "scan.tif", imagemagick(), "tif"),
    ("scan-mm", "scan.tiff", imagemagick("-define", "tiff:endian=msb"), "tif"),
    ("photo-png", "photo.png", imagemagick(), "png"),
    ("photo-jpg", "photo.jpeg", imagemagick(), "jpg"),
    ("drawing-rsvg", "drawing.svg", svg_by_rsvg, "svg"),
    ("drawing", "drawing.svg", text(SVG), "svg"),
    ("page", "page.htm", text(HTML), "html"),
    ("letter", "letter.rtf", text(RTF), "rtf"),
    ("report", "report.docx", ooxml("word", "document.xml", "w:document"), "docx"),
    ("report-streamed", "report.docx",
     ooxml("word", "document.xml", "w:document", stream=True), "docx"),
    ("budget", "budget.xlsx", ooxml("xl", "workbook.xml", "workbook"), "xlsx"),
    ("budget-parts-last", "budget.xlsx",
     ooxml("xl", "workbook.xml", "workbook", parts_last=True), "xlsx"),
    ("slides", "slides.pptx", ooxml("ppt", "presentation.xml", "p:presentation"), "pptx"),
    ("essay", "essay.odt", odf("text"), "odt"),
    ("sheet", "sheet.ods", odf("spreadsheet"), "ods"),
    ("talk", "talk.odp", odf("presentation"), "odp"),
    ("novel", "novel.epub", EPUB, "epub"),
    ("bundle", "bundle.zip", zip_holding_a_docx, "zip"),
    ("archive-7z", "archive.7z", archive("7z", "a", "-bd"), "7z"),
    ("archive-gnu", "archive.tar", archive("tar", "-cf"), "tar"),
    ("archive-posix", "archive.tar", archive("tar", "--format=posix", "-cf"), "tar"),
    ("notes-db", "notes.sqlite", sqlite_database, "sqlite"),
    ("notes-gz", "notes.txt.gz", gzip_file, "gz"),
    ("notes-bz2", "notes.txt.bz2", compressed("bzip2"), "bz2"),
    ("notes-xz", "notes.txt.xz", compressed("xz"), "xz"),
    ("notes-zst", "notes.txt.zst", compressed("zstd"), "zst"),
]


class RestoredTypes(Scratch):
    def test_each_file_comes_back_under_its_type(self):
        made = self.dir / "made"
        originals = {}
        for stem, made_name, make, _ in CASES:
            folder = made / stem  # one folder each: several makers write the same name
            folder.mkdir(parents=True)
            make(folder / made_name)
            originals[stem] = self.write(f"in/{stem}{Path(made_name).suffix}",
                                         (folder / made_name).read_bytes())

        for folder in ("enc", "out"):
            (self.dir / folder).mkdir()
        sealed = cli("encrypt", "-o", "enc", *originals.values(), password_file=self.password_file,
                     cwd=self.dir)
        self.assertEqual(sealed.returncode, 0, (sealed.stdout + sealed.stderr).decode())
        containers = [self.dir / "enc" / f"{stem}.enc" for stem in originals]
        opened = cli("decrypt", "-o", "out", *containers, password_file=self.password_file,
                     cwd=self.dir)
        self.assertEqual(opened.returncode, 0, (opened.stdout + opened.stderr).decode())

        restored = {path.stem: path for path in (self.dir / "out").iterdir()}
        self.assertEqual(sorted(restored), sorted(originals))
        for stem, _, _, extension in CASES:
            with self.subTest(stem):
                self.assertEqual(restored[stem].name, f"{stem}.{extension}")
                self.assertEqual(restored[stem].read_bytes(), originals[stem].read_bytes())


if __name__ == "__main__":
    main()

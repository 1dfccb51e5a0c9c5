"""sealdrop-cli -r: folders encrypted as mirrored trees and restored back, with the
window's summary; a folder without -r and an output folder inside the selection are
refused before any work."""

import os

from cli_support import Scratch, cli, main


TREE = {
    "photos/a/b/cat.txt": b"a cat, in text",
    "photos/top.txt": b"top of the tree",
    "photos/.hidden.txt": b"hidden but taken",
    "photos/新 年/贺卡.txt": "新年快乐".encode(),
}


class Folders(Scratch):
    def make_tree(self):
        for path, data in TREE.items():
            self.write(path, data)
        (self.dir / "photos/empty").mkdir()
        os.symlink("top.txt", self.dir / "photos/link")
        (self.dir / "out").mkdir()
        (self.dir / "back").mkdir()

    def tree(self, folder):
        root = self.dir / folder
        return sorted(str(p.relative_to(root)) + ("/" if p.is_dir() and not p.is_symlink() else "")
                      for p in root.rglob("*"))

    def test_round_trip_mirrors_the_tree(self):
        self.make_tree()
        run = cli("encrypt", "-r", "-o", "out", "photos", password_file=self.password_file,
                  cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertEqual(run.stdout.decode().splitlines(), [
            "ok  photos/.hidden.txt -> out/photos/.hidden.enc",
            "ok  photos/a/b/cat.txt -> out/photos/a/b/cat.enc",
            "skip photos/link: 已跳过: 符号链接",
            "ok  photos/top.txt -> out/photos/top.enc",
            "ok  'photos/新 年/贺卡.txt' -> 'out/photos/新 年/贺卡.enc'",
            "完成: 成功 4 个, 跳过 1 个",
        ])
        self.assertEqual(self.tree("out"), [
            "photos/", "photos/.hidden.enc", "photos/a/", "photos/a/b/", "photos/a/b/cat.enc",
            "photos/empty/", "photos/top.enc", "photos/新 年/", "photos/新 年/贺卡.enc"])

        # A file that is no container is left alone and counted.
        self.write("out/photos/notes.md", b"not a container")
        run = cli("decrypt", "--recursive", "-o", "back", "out/photos",
                  password_file=self.password_file, cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertEqual(run.stdout.decode().splitlines()[-2:],
                         ["全部成功: 4 个文件", "跳过 1 个非 .enc 文件"])
        self.assertEqual(self.tree("back"), [
            "photos/", "photos/.hidden.txt", "photos/a/", "photos/a/b/", "photos/a/b/cat.txt",
            "photos/empty/", "photos/top.txt", "photos/新 年/", "photos/新 年/贺卡.txt"])
        for path, data in TREE.items():
            self.assertEqual((self.dir / "back" / path).read_bytes(), data, path)

    def test_refused_before_any_work(self):
        self.make_tree()
        (self.dir / "photos/out").mkdir()
        cases = [
            (["encrypt", "-o", "out", "photos"], "sealdrop-cli: photos: 是文件夹，请加 -r", True),
            (["encrypt", "-r", "-o", "photos/out", "photos"],
             "sealdrop-cli: 输出文件夹不能位于所选文件夹之内", False),
        ]
        for args, first_line, usage in cases:
            with self.subTest(" ".join(args)):
                before = self.tree(".")
                # No password source and no terminal: the refusal comes before it is asked.
                run = cli(*args, cwd=self.dir)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                lines = run.stderr.decode().splitlines()
                self.assertEqual(lines[0], first_line)
                self.assertEqual("Usage: sealdrop-cli" in run.stderr.decode(), usage)
                self.assertEqual(self.tree("."), before)


if __name__ == "__main__":
    main()

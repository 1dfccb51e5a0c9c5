/** The last segment of a path, with both "/" and "\" as separators. */
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? '';
}

/** A file name less its last extension; a name whose only dot leads it has none. */
export function stemOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? name : name.slice(0, dot);
}

/**
 * The output's file name when it is not the one the input's name leads to, that
 * is when the batch had to number it ("cat (1).enc") to keep an earlier output;
 * null otherwise. The plain name is the input's stem with one extension added.
 */
export function renamedOutput(inputPath: string, outputPath: string): string | null {
  if (outputPath === '') return null;
  const output = fileNameOf(outputPath);
  return stemOf(output) === stemOf(fileNameOf(inputPath)) ? null : output;
}

/** The folder part of a path, without its last separator; empty for a bare name. */
export function folderOf(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return '';
  return cut === 0 ? path.slice(0, 1) : path.slice(0, cut);
}

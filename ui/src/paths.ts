/** The last segment of a path, with both "/" and "\" as separators. */
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? '';
}

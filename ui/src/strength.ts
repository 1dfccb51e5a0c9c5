// Password strength, from an estimator that is fetched the first time it is
// wanted, so the page's first render never waits for it.
import { useEffect, useState } from 'react';

export type StrengthScore = 0 | 1 | 2 | 3 | 4;
export type Estimator = (password: string) => StrengthScore;

export const STRENGTH_LEVELS: ReadonlyArray<{ label: string; color: string }> = [
  { label: '很弱', color: '#ff4d4f' },
  { label: '弱', color: '#ff7a45' },
  { label: '一般', color: '#faad14' },
  { label: '强', color: '#73d13d' },
  { label: '很强', color: '#52c41a' },
];

let loaded: Estimator | null = null;
let loading: Promise<Estimator> | null = null;

function loadEstimator(): Promise<Estimator> {
  loading ??= import('./strengthEstimator').then(
    ({ estimateStrength }) => (loaded = estimateStrength),
    (reason: unknown) => {
      loading = null; // a later wish tries again
      throw reason;
    },
  );
  return loading;
}

/** The estimator once loaded; asks for it as soon as `wanted` is true. */
export function useStrengthEstimator(wanted: boolean): Estimator | null {
  const [estimator, setEstimator] = useState<Estimator | null>(() => loaded);
  useEffect(() => {
    if (!wanted || estimator) return;
    let live = true;
    loadEstimator().then(
      (found) => {
        if (live) setEstimator(() => found);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [wanted, estimator]);
  return estimator;
}

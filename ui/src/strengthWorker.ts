// The strength estimator's thread: rating a password must never hold up the
// page's typing, clicks or painting.
import { answer, type StrengthRequest } from './strengthEstimator';

self.onmessage = (event: MessageEvent<StrengthRequest>) => {
  self.postMessage(answer(event.data));
};

import { describe, expect, it } from 'vitest';
import type { BatchResult, ConflictPayload } from '../host';
import {
  batchReducer,
  idleBatch,
  scanning,
  type BatchEvent,
  type BatchState,
  type ShownResult,
} from './batchState';

const run = (events: BatchEvent[], from: BatchState = idleBatch) => events.reduce(batchReducer, from);

const answer = (success_count: number): ShownResult => ({
  mode: 'encrypt',
  result: { success_count, fail_count: 0, skip_count: 0, results: [] } satisfies BatchResult,
});
const question = (id: number): ConflictPayload => ({ id, path: `/out/${id}.enc`, name: `${id}.enc` });
const progress = (current: number) => ({ current, total: 3, file_name: `${current}.jpg`, status: 'processing' });
const bytes = (done_bytes: number, at: number): BatchEvent => ({
  type: 'bytes',
  payload: { done_bytes, total_bytes: 1000 },
  at,
});
const started = (at = 100): BatchEvent => ({ type: 'started', at });
const ended = (result: ShownResult | null): BatchEvent => ({ type: 'ended', result });

describe('a batch\'s life', () => {
  it.each<[string, BatchEvent[], Partial<BatchState>]>([
    ['byte counts while no batch runs are not shown', [bytes(10, 5)], { bytes: null }],
    [
      'byte counts of a running batch are timed from its start',
      [started(100), bytes(10, 150), bytes(30, 250)],
      {
        bytes: {
          startedAt: 100,
          totalBytes: 1000,
          samples: [
            { at: 150, doneBytes: 10 },
            { at: 250, doneBytes: 30 },
          ],
        },
      },
    ],
    [
      'a new batch starts its byte count afresh',
      [started(100), bytes(500, 150), ended(answer(1)), started(900), bytes(20, 950)],
      { bytes: { startedAt: 900, totalBytes: 1000, samples: [{ at: 950, doneBytes: 20 }] } },
    ],
    [
      'a key being derived names its input',
      [started(), { type: 'stage', payload: { current: 2, total: 3, stage: 'key' } }],
      { derivingKeyOf: 2 },
    ],
    [
      'the data stage ends the derivation',
      [
        started(),
        { type: 'stage', payload: { current: 2, total: 3, stage: 'key' } },
        { type: 'stage', payload: { current: 2, total: 3, stage: 'data' } },
      ],
      { derivingKeyOf: null },
    ],
    [
      'stages while no batch runs are not shown',
      [{ type: 'stage', payload: { current: 1, total: 1, stage: 'key' } }],
      { derivingKeyOf: null },
    ],
    ['progress is shown whenever it comes', [{ type: 'progress', payload: progress(1) }], { progress: progress(1) }],
    [
      'questions wait in order, even with no batch of this page running',
      [{ type: 'conflictAsked', conflict: question(1) }, { type: 'conflictAsked', conflict: question(2) }],
      { conflicts: [question(1), question(2)] },
    ],
    [
      'an answered question leaves the queue by its id',
      [
        { type: 'conflictAsked', conflict: question(1) },
        { type: 'conflictAsked', conflict: question(2) },
        { type: 'conflictAnswered', id: 1 },
      ],
      { conflicts: [question(2)] },
    ],
    ['a cancel is shown until it is answered', [started(), { type: 'cancelAsked' }], { cancelling: true, busy: true }],
    [
      'the batch\'s end does not end a cancel still on its way',
      [started(), { type: 'cancelAsked' }, ended(answer(0))],
      { cancelling: true, busy: false },
    ],
  ])('%s', (_, events, expected) => {
    expect(run(events)).toMatchObject(expected);
  });

  it('hides the last answer while a batch runs and shows the new one when it answers', () => {
    const first = run([started(), ended(answer(1))]);
    expect(first).toMatchObject({ result: answer(1), finished: 1 });
    const running = run([started(), { type: 'progress', payload: progress(1) }], first);
    expect(running).toMatchObject({ busy: true, result: null });
    expect(run([ended(answer(2))], running)).toMatchObject({ result: answer(2), finished: 2 });
  });

  it('brings the last answer back when a batch is refused and did nothing', () => {
    const refused = run([started(), ended(answer(1)), started(), ended(null)]);
    expect(refused).toMatchObject({ result: answer(1), finished: 2, busy: false });
  });

  it('keeps a cleared answer cleared across a later batch that did nothing', () => {
    expect(run([started(), ended(answer(1)), { type: 'resultCleared' }, started(), ended(null)]).result).toBeNull();
  });

  it('leaves nothing of the run behind when it ends', () => {
    const ending = run([
      started(),
      { type: 'progress', payload: progress(2) },
      bytes(10, 150),
      { type: 'stage', payload: { current: 2, total: 3, stage: 'key' } },
      { type: 'conflictAsked', conflict: question(7) },
      ended(answer(3)),
    ]);
    expect(ending).toMatchObject({
      busy: false,
      progress: null,
      bytes: null,
      derivingKeyOf: null,
      conflicts: [],
      previous: null,
    });
  });
});

describe('the walk of the selected folders', () => {
  const scan = (files: number): BatchEvent => ({ type: 'stage', payload: { stage: 'scan', files } });
  const status = (name: string): BatchEvent => ({
    type: 'progress',
    payload: { current: 0, total: 9, file_name: '', status: name },
  });
  it.each<[string, BatchEvent[], number | null]>([
    ['counts the files found so far', [started(), scan(10), scan(12_345)], 12_345],
    ['goes on through the start of the batch', [started(), scan(9), status('starting')], 9],
    ['ends with the first file', [started(), scan(9), status('starting'), status('processing')], null],
    ['is not shown while no batch of the page runs', [scan(9)], null],
    ['is forgotten when the batch ends', [started(), scan(9), ended(null)], null],
    ['is not carried into the next batch', [started(), scan(9), ended(answer(1)), started()], null],
  ])('%s', (_case, events, expected) => {
    expect(scanning(run(events))).toBe(expected);
  });
});

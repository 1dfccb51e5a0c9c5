import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import { EllipsisText } from './EllipsisText';

// jsdom lays nothing out: each case sets how wide the text is and how wide its room.
function sized(scrollWidth: number, clientWidth: number) {
  const text = screen.getByText('2026/照片/海边.jpg');
  Object.defineProperty(text, 'scrollWidth', { configurable: true, value: scrollWidth });
  Object.defineProperty(text, 'clientWidth', { configurable: true, value: clientWidth });
  return text;
}

afterEach(() => document.body.replaceChildren());

describe('a line cut with an ellipsis', () => {
  it('shows its whole text as a tooltip when it is cut, and again when the pointer comes back', async () => {
    const user = userEvent.setup({ delay: null });
    render(
      <EllipsisText className="result-file" full="2026/照片/海边.jpg → 海边.jpg.enc">
        2026/照片/海边.jpg
      </EllipsisText>,
    );
    const text = sized(300, 120);
    await user.hover(text);
    expect(await screen.findByRole('tooltip')).toHaveTextContent('2026/照片/海边.jpg → 海边.jpg.enc');
    await user.unhover(text);
    await user.hover(text);
    expect(await screen.findByRole('tooltip')).toHaveTextContent('海边.jpg.enc');
  });

  it('shows no tooltip when the whole text fits', async () => {
    const user = userEvent.setup({ delay: null });
    render(
      <EllipsisText className="result-file" full="2026/照片/海边.jpg → 海边.jpg.enc">
        2026/照片/海边.jpg
      </EllipsisText>,
    );
    await user.hover(sized(120, 120));
    // Long enough for a tooltip's delay to have run out.
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(screen.queryByRole('tooltip')).toBeNull();
  });
});

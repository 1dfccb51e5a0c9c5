import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { ListTooltip } from './ListTooltip';

// jsdom lays nothing out: each case sets how wide a text is and how wide its room.
function sized(element: HTMLElement, scrollWidth: number, clientWidth: number) {
  Object.defineProperty(element, 'scrollWidth', { configurable: true, value: scrollWidth });
  Object.defineProperty(element, 'clientWidth', { configurable: true, value: clientWidth });
  return element;
}

function renderRows() {
  const user = userEvent.setup({ delay: null });
  let clicks = 0;
  render(
    <ListTooltip>
      <div role="list">
        <div role="listitem">
          <span data-tip="2026/照片/海边.jpg → 海边.jpg.enc" data-tip-when-cut>
            2026/照片/海边.jpg
          </span>
          <button type="button" aria-label="在文件夹中显示" data-tip="在文件夹中显示" onClick={() => (clicks += 1)}>
            <svg aria-hidden />
          </button>
        </div>
        <div role="listitem">
          <span data-tip="b.txt → b.txt.enc" data-tip-when-cut>
            b.txt
          </span>
        </div>
      </div>
    </ListTooltip>,
  );
  return { user, clicks: () => clicks };
}

describe('the one tooltip of a list', () => {
  it('shows the whole text of a part its ellipsis cuts, and the next part’s as the pointer moves on', async () => {
    const { user } = renderRows();
    await user.hover(sized(screen.getByText('2026/照片/海边.jpg'), 300, 120));
    expect(await screen.findByRole('tooltip')).toHaveTextContent('2026/照片/海边.jpg → 海边.jpg.enc');
    await user.hover(sized(screen.getByText('b.txt'), 300, 40));
    await waitFor(() => expect(screen.getByRole('tooltip')).toHaveTextContent('b.txt → b.txt.enc'));
    await user.unhover(screen.getByRole('list'));
    await waitFor(() => expect(screen.queryByRole('tooltip')).toBeNull());
  });

  it('shows nothing over a part whose whole text fits', async () => {
    const { user } = renderRows();
    await user.hover(sized(screen.getByText('b.txt'), 40, 40));
    // Long enough for a tooltip's delay to have run out.
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(screen.queryByRole('tooltip')).toBeNull();
  });

  it('names a button under the pointer, which still takes clicks, and goes on a wheel turn', async () => {
    const { user, clicks } = renderRows();
    // Over the button's icon: the part is the button around it.
    await user.hover(screen.getByRole('button').querySelector('svg')!);
    expect(await screen.findByRole('tooltip')).toHaveTextContent('在文件夹中显示');
    await user.click(screen.getByRole('button'));
    expect(clicks()).toBe(1);
    await user.pointer({ target: screen.getByRole('button') });
    screen.getByRole('list').dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: 53 }));
    await waitFor(() => expect(screen.queryByRole('tooltip')).toBeNull());
  });
});

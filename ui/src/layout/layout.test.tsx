import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../test/fakeBridge';
import { renderApp, tableRows } from '../test/harness';

vi.mock('../bridge', () => import('../test/fakeBridge'));

function setWidth(width: number) {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true, writable: true });
}

beforeEach(() => {
  fakeBridge.reset();
  setWidth(1024);
});
afterEach(() => setWidth(1024));

const sidebar = () => document.querySelector('aside')!;
const tablePane = () => screen.getByRole('table').parentElement!.parentElement!;

describe('narrow layout', () => {
  it('switches at 768 px and keeps the tab and mode across the change', async () => {
    setWidth(767);
    const { user } = await renderApp();
    expect(screen.getByRole('navigation')).toBeInTheDocument();
    expect(document.querySelector('aside')).toBeNull();
    // The status bar stands below the tab bar.
    const nav = screen.getByRole('navigation');
    expect(nav.nextElementSibling?.tagName).toBe('FOOTER');

    await user.click(within(nav).getByRole('button', { name: 'Log' }));
    expect(screen.getByRole('region', { name: 'Communication Log' })).toBeInTheDocument();
    expect(screen.queryByRole('table')).not.toBeInTheDocument();
    await user.click(within(nav).getByRole('button', { name: 'Connect' }));
    await user.click(screen.getByRole('button', { name: 'Virtual Port' }));

    setWidth(768);
    act(() => window.dispatchEvent(new Event('resize')));
    expect(screen.queryByRole('navigation')).not.toBeInTheDocument();
    expect(sidebar()).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Virtual Port' })).toHaveAttribute('aria-pressed', 'true');

    setWidth(500);
    act(() => window.dispatchEvent(new Event('resize')));
    expect(screen.getByRole('button', { name: 'Connect' })).toHaveAttribute('aria-current', 'page');
  });

  it('shows one tab at a time', async () => {
    setWidth(400);
    const { user } = await renderApp();
    const nav = screen.getByRole('navigation');
    expect(screen.getByLabelText('Baud Rate')).toBeInTheDocument();
    await user.click(within(nav).getByRole('button', { name: 'Data' }));
    expect(screen.getByRole('table')).toBeInTheDocument();
    expect(screen.queryByLabelText('Baud Rate')).not.toBeInTheDocument();
  });
});

describe('mode switch', () => {
  it('shows the virtual rows in Virtual Port mode and the serial rows again on return', async () => {
    const { user } = await renderApp();
    fakeBridge.on('connect', () => null);
    await user.click(screen.getByRole('button', { name: 'Connect' }));
    await screen.findByRole('button', { name: 'Disconnect' });
    act(() => fakeBridge.emit('serial-data', { hex: 'AB', bytes: [171], timestamp: 0 }));
    await user.click(screen.getByRole('button', { name: 'Virtual Port' }));
    expect(screen.getByRole('heading', { name: 'Virtual Serial Port' })).toBeInTheDocument();
    expect(tableRows()).toEqual([['No data']]);
    expect(screen.getByText('Connected')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Monitor' }));
    expect(tableRows()).toEqual([['RX', 'AB', '00:00:00.000']]);
  });
});

describe('pane drag', () => {
  it('clamps the sidebar to 180..400 px, measured from the start of the drag', async () => {
    await renderApp();
    const handle = screen.getByRole('separator', { name: 'Resize sidebar' });
    expect(sidebar().style.width).toBe('260px');
    fireEvent.mouseDown(handle, { clientX: 300, clientY: 10 });
    fireEvent.mouseMove(window, { clientX: -200, clientY: 10 });
    expect(sidebar().style.width).toBe('180px');
    fireEvent.mouseMove(window, { clientX: 800, clientY: 10 });
    expect(sidebar().style.width).toBe('400px');
    fireEvent.mouseMove(window, { clientX: 320, clientY: 10 });
    expect(sidebar().style.width).toBe('280px');
    fireEvent.mouseUp(document.body);
    fireEvent.mouseMove(window, { clientX: 600, clientY: 10 });
    expect(sidebar().style.width).toBe('280px');
  });

  it('keeps the table at least 80 px high, and its handle and the log\'s header bar in the main area', async () => {
    await renderApp();
    // jsdom lays nothing out: the main area gets the height it has in a
    // 960 x 640 window (640 less the title and status bars), 8 px padding in it.
    const main = screen.getByRole('main');
    const layOut = (height: number) => Object.defineProperty(main, 'clientHeight', { configurable: true, value: height });
    const handle = screen.getByRole('separator', { name: 'Resize table' });
    const drag = (from: number, to: number) => {
      fireEvent.mouseDown(handle, { clientX: 0, clientY: from });
      fireEvent.mouseMove(window, { clientX: 0, clientY: to });
      fireEvent.mouseUp(window);
      return parseFloat(tablePane().style.height);
    };
    // What is left of the main area's content under the pane for the 4 px
    // handle and the log's header bar (31 px in the real window).
    const underPane = (mainHeight: number) => mainHeight - 16 - parseFloat(tablePane().style.height) - 4;
    layOut(574);

    expect(drag(400, -1000)).toBe(80);
    // Down past the status bar: the log keeps its header bar and nothing more.
    drag(100, 2400);
    expect(underPane(574)).toBe(31);
    // The pane holds what it shows, so dragging up moves it at once.
    const tallest = parseFloat(tablePane().style.height);
    expect(drag(600, 550)).toBe(tallest - 50);
    // In a shorter window the pane shows less, and a drag starts from that.
    layOut(374);
    expect(drag(500, 490)).toBe(374 - 16 - 4 - 31 - 10);
    drag(600, 700);
    expect(underPane(374)).toBe(31);
  });

  it('tints a handle on hover, marks it while dragged, and clears it after the drag', async () => {
    await renderApp();
    const handle = screen.getByRole('separator', { name: 'Resize table' });
    fireEvent.mouseEnter(handle);
    expect(handle.style.background).toBe('var(--border)');
    fireEvent.mouseDown(handle, { clientX: 0, clientY: 0 });
    expect(handle.style.background).toBe('var(--accent)');
    expect(sidebar().style.cursor).toBe('col-resize');
    fireEvent.mouseUp(window);
    expect(handle.style.background).toBe('transparent');
  });
});

describe('bars', () => {
  it('shows only the Info button without a known update', async () => {
    await renderApp();
    const header = screen.getByRole('banner');
    expect(within(header).getByText('Tallowick')).toBeInTheDocument();
    expect(within(header).getAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual(['Info']);
  });
});

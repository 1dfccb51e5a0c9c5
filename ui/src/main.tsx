import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ThemeRoot } from './ThemeRoot';
// The library's rules first: the page's own sheet builds on them.
import 'virtual:antd-styles.css';
import './styles.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ThemeRoot />
  </StrictMode>,
);

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ThemeRoot } from './ThemeRoot';
import './styles.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ThemeRoot />
  </StrictMode>,
);
